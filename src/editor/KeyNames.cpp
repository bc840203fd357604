/*
 * Turns semitone numbers into note names, and a key plus a fractional shift into one name or a
 * neighbouring pair.
 */
#include "editor/KeyNames.h"

#include <cmath>

namespace KeyNames
{
juce::String noteName (int64_t key)
{
    static const char* const names[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
    // C++ remainders keep the sign, so 12 is added back: -1 gives -1, then 11, "B".
    const auto index = ((key % 12) + 12) % 12;
    return names[index];
}

juce::String shiftedKeyText (int32_t key, float semitones)
{
    if (! std::isfinite (semitones))
        return {};

    // Truncation goes towards zero, so negative shifts need their own branches: key 0 shifted by
    // -0.5 has base 0 and fraction -0.5, giving "B / C".
    const float whole = std::trunc (semitones);
    const float fraction = semitones - whole; // strictly between -1 and 1
    const int64_t base = static_cast<int64_t> (key) + static_cast<int64_t> (whole);
    const auto between = [] (int64_t lower) { return noteName (lower) + " / " + noteName (lower + 1); };

    if (fraction > 0.75f)
        return noteName (base + 1);
    if (fraction >= 0.25f)
        return between (base);
    if (fraction > -0.25f)
        return noteName (base);
    if (fraction >= -0.75f)
        return between (base - 1);
    return noteName (base - 1);
}
} // namespace KeyNames
