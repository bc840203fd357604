// Key names at the edges: any saved key, shifts on both sides of a semitone, shifts that are
// not numbers. Also built with the undefined-behaviour sanitizer (tests/sanitizers).
#include "editor/KeyNames.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Names come from the key modulo 12, brought into 0 to 11 even for negative keys: -1 gives 11, B,
// and -13 gives B again. The 64-bit ends catch arithmetic that overflows: the lowest key leaves 4,
// E, and the highest leaves 7, G.
TEST (KeyNames, NamesRepeatEveryTwelveKeysInBothDirections)
{
    const std::pair<int64_t, const char*> cases[] = {
        { 0, "C" }, { 11, "B" }, { 12, "C" }, { -1, "B" }, { -12, "C" }, { -13, "B" },
        { std::numeric_limits<int64_t>::min(), "E" }, { std::numeric_limits<int64_t>::max(), "G" },
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ (KeyNames::noteName (key), name) << key;
}

TEST (KeyNames, ShiftedKeyNamesOneOrTwoNotes)
{
    constexpr auto maxKey = std::numeric_limits<int32_t>::max();
    constexpr auto minKey = std::numeric_limits<int32_t>::min();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int32_t key;
        float shift;
        const char* text;
    };
    // A shift between 0.25 and 0.75 of a semitone, both ends included, names the two neighbouring
    // notes, lower first; nearer a key, only that one is named. With -60.5 the neighbours are -61,
    // B, and -60, C. The keys at the int32 ends need a wider sum: the highest is a G, and 24.8
    // rounds to 25 semitones up, a G#.
    const Case cases[] = {
        { 0, 0.24f, "C" },     { 0, 0.25f, "C / C#" },  { 0, 0.75f, "C / C#" },  { 0, 0.76f, "C#" },
        { 0, -0.24f, "C" },    { 0, -0.25f, "B / C" },  { 0, -0.75f, "B / C" },   { 0, -0.76f, "B" },
        { 0, -60.5f, "B / C" }, { maxKey, 0.3f, "G / G#" }, { maxKey, 24.8f, "G#" }, { minKey, -0.3f, "Eb / E" },
        { minKey, -48.9f, "Eb" }, { 0, nan, "" },         { 0, inf, "" },          { 0, -inf, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KeyNames::shiftedKeyText (c.key, c.shift), c.text) << c.key << " shifted by " << c.shift;
}
} // namespace
