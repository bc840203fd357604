/*
 * Checks the text that tells how far playback is behind live. The table passes each case through
 * both steps: liveLagHundredths turns the playing flag and the seconds into whole hundredths, and
 * liveLagText words that number. Rounding comes first, so 59.999 seconds become 6000 hundredths
 * and read as one minute, never as 60.00 seconds. Stopped playback, negative lags, NaN and lags
 * that round to zero all read "Live", and infinity is capped at 2,000,000,000 hundredths.
 */
#include "infobar/LiveLagText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct LagCase
{
    bool playing;
    float lag;
    const char* expected;
};

// GoogleTest finds this through the argument's type, so it must stay in the namespace of LagCase;
// failures then show the case in words.
void PrintTo (const LagCase& c, std::ostream* os) { *os << (c.playing ? "playing, " : "stopped, ") << c.lag << " s"; }

class LiveLagText : public testing::TestWithParam<LagCase>
{
};

TEST_P (LiveLagText, ShowsTheLagInMinutesAndHundredthsOfSeconds)
{
    EXPECT_EQ (liveLagText (liveLagHundredths (GetParam().playing, GetParam().lag)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Table, LiveLagText, testing::Values (
    LagCase { false, 99.0f, "Live" },
    LagCase { true, -3.0f, "Live" },
    LagCase { true, 0.0f, "Live" },
    LagCase { true, 0.004f, "Live" },
    LagCase { true, std::numeric_limits<float>::quiet_NaN(), "Live" },
    LagCase { true, 0.01f, "0.01 seconds behind" },
    LagCase { true, 0.25f, "0.25 seconds behind" },
    LagCase { true, 1.0f, "1.00 seconds behind" },
    LagCase { true, 59.994f, "59.99 seconds behind" },
    LagCase { true, 59.999f, "1 minute 0.00 seconds behind" },
    LagCase { true, 61.5f, "1 minute 1.50 seconds behind" },
    LagCase { true, 65.0f, "1 minute 5.00 seconds behind" },
    LagCase { true, 119.99f, "1 minute 59.99 seconds behind" },
    LagCase { true, 120.0f, "2 minutes 0.00 seconds behind" },
    LagCase { true, 4500.0f, "75 minutes 0.00 seconds behind" },
    LagCase { true, std::numeric_limits<float>::infinity(), "333333 minutes 20.00 seconds behind" }));

// 0.125 and 0.375 are exact in binary, so their products 12.5 and 37.5 are true ties and go to the
// even neighbours, 12 and 38.
TEST (LiveLagHundredths, RoundsTheFloatProductWithTiesToEven)
{
    EXPECT_EQ (liveLagHundredths (true, 0.125f), 12) << "12.5 hundredths, an exact tie";
    EXPECT_EQ (liveLagHundredths (true, 0.375f), 38);
    EXPECT_EQ (liveLagHundredths (true, 59.999f), 6000);
}
} // namespace
