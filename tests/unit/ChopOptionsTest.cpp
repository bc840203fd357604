// The lookups through which the engine, the chop section and the diagnostics report turn the
// stored chop fields into rows of the tables.
#include "model/ChopOptions.h"

#include <gtest/gtest.h>

#include <limits>

// The presets are 1, 6 and 40 ms, so the ties lie at (1 + 6) / 2 = 3.5 and (6 + 40) / 2 = 23, and
// each goes to the lower row. NaN compares false with everything and must still yield row 0.
TEST (ChopOptions, NearestSmoothingPresetBreaksTiesTowardsTheShorterOne)
{
    struct Case
    {
        float ms;
        int row;
    };
    const Case cases[] = {
        { 1.0f, 0 },   { 3.49f, 0 }, { 3.5f, 0 }, { 0.0f, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
        { 3.51f, 1 },  { 6.0f, 1 },  { 23.0f, 1 },
        { 23.01f, 2 }, { 40.0f, 2 }, { 100.0f, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (findNearestChopSmoothOption (c.ms).id, c.row) << c.ms;

    // Comparing addresses proves that the lookup hands back the table's own row and not a copy.
    for (const auto& option : chopSmoothOptions)
        EXPECT_EQ (&findNearestChopSmoothOption (option.ms), &option) << option.name;
}

TEST (ChopOptions, LengthLookupTakesTheDefaultRowOutsideTheTable)
{
    // Ids come from stored state, so the extremes of int must not index past the table either.
    for (const int id : { 9, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        EXPECT_STREQ (chopLengthOption (id).name, "1 Bar") << id;
        EXPECT_EQ (chopLengthOption (id).beats, 4.0) << id;
    }
    EXPECT_STREQ (chopLengthOption (1).name, "1/8T");
    EXPECT_EQ (chopLengthOption (1).beats, 1.0 / 3.0);
}

TEST (ChopOptions, SelectorSegmentsOfferTheLengthsFromAnEighthToTwoBars)
{
    const char* const names[] = { "1/8", "1/4", "1/2", "1 Bar", "2 Bars" };
    for (size_t i = 0; i < chopWindowSegmentIds.size(); ++i)
    {
        // Segment i stands for length id i + 2, so segment 3 is id 5, "1 Bar".
        EXPECT_EQ (chopWindowSegmentIds[i], static_cast<int32_t> (i) + 2);
        EXPECT_STREQ (chopLengthOption (chopWindowSegmentIds[i]).name, names[i]);
    }
}
