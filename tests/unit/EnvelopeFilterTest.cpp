/*
 * Feeds sample-by-sample filters with seeded noise, impulses or constants and compares each result
 * with a reference worked out directly from the input. Every test sizes its filter first; settle,
 * reset and clear then define what the filter remembers before the next sample arrives. The
 * parameterised suites repeat the window and impulse checks at several lengths, down to a single
 * sample.
 */
#include "engine/output/BoxFilter.h"
#include "engine/output/BoxStackFilter.h"
#include "engine/output/PeakHold.h"
#include "engine/output/SampleDelay.h"

#include "unit/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace
{
    std::vector<double> randomValues (int count, unsigned seed) { return noiseSamples (count, 1.0, seed); }
}

class EnvelopeFilterWindowTest : public ::testing::TestWithParam<int> {};

TEST_P (EnvelopeFilterWindowTest, PeakHoldReturnsTheLargestValueOfTheWindowSoFar)
{
    const auto window = GetParam();
    const auto values = randomValues (3 * window + 500, 1);
    PeakHold peakHold;
    peakHold.resize (window);

    for (size_t i = 0; i < values.size(); ++i)
    {
        // While fewer than `window` values have arrived, the reference range starts at the first
        // value. With a window of 7, i = 2 covers values 0 to 2 and i = 9 covers 3 to 9.
        const auto first = values.begin() + (std::ptrdiff_t) (i + 1 - std::min (i + 1, (size_t) window));
        ASSERT_EQ (peakHold.push (values[i]), *std::max_element (first, values.begin() + (std::ptrdiff_t) i + 1)) << "at " << i;
    }

    // Empties the window: older, larger values are gone.
    peakHold.push (10.0);
    peakHold.reset();
    // A negative value also shows that an emptied window holds nothing, not zeros, which would win
    // over -5.
    EXPECT_EQ (peakHold.push (-5.0), -5.0);
}

TEST_P (EnvelopeFilterWindowTest, BoxFilterReturnsTheMeanOfTheWindowStartingFromItsSettledValue)
{
    const auto length = GetParam();
    const auto values = randomValues (3 * length + 500, 2);
    const auto settledAt = 0.25;
    BoxFilter box;
    box.resize (length);
    box.settle (settledAt);

    // The settled value stands for `length` earlier samples. With a length of 7, the first
    // expected mean takes six of them and values[0].
    std::vector<double> history ((size_t) length, settledAt);
    history.insert (history.end(), values.begin(), values.end());

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto first = history.begin() + (std::ptrdiff_t) (i + 1);
        const auto expected = std::accumulate (first, first + length, 0.0) / length;
        ASSERT_NEAR (box.process (values[i]), expected, 1e-12) << "at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Windows, EnvelopeFilterWindowTest, ::testing::Values (1, 2, 7, 64, 881));

TEST (EnvelopeFilterTest, BoxFilterKeepsItsRelativePrecisionAfterLargeValuesLeave)
{
    // A running sum that adds and subtracts would keep an absolute error of about 1e-16 * the
    // large values, which swamps values this small once they are alone in the window.
    BoxFilter box;
    box.resize (90);
    box.settle (1.0);

    for (auto i = 0; i < 500; ++i)
        box.process (i % 2 == 0 ? 1.0e3 : 1.0e-3);

    auto mean = 0.0;
    // 300 pushes outlast the window of 90, so only the tiny values remain in it. The tolerance
    // below is 1e-10 of the expected mean.
    for (auto i = 0; i < 300; ++i)
        mean = box.process (1.0e-20);

    EXPECT_NEAR (mean, 1.0e-20, 1.0e-30);
}

class BoxStackLengthTest : public ::testing::TestWithParam<int> {};

TEST_P (BoxStackLengthTest, ImpulseResponseIsExactlyTheRequestedLengthAndSumsToOne)
{
    const auto impulseSamples = GetParam();

    const auto lengths = BoxStackFilter::layerLengths (impulseSamples);
    // Boxes in series overlap by one sample at each joint, so their lengths add up to the response
    // plus layerCount - 1. Boxes of 2 and 3 samples, for example, respond for 4.
    const auto boxTotal = impulseSamples + BoxStackFilter::layerCount - 1;
    for (size_t i = 0; i < lengths.size(); ++i)
        EXPECT_NEAR (lengths[i], BoxStackFilter::layerShares[i] * boxTotal, 1.0) << "layer " << i;

    BoxStackFilter stack;
    stack.resize (impulseSamples);
    EXPECT_EQ (stack.impulseSamples(), impulseSamples);

    auto nonZero = 0;
    auto lastNonZero = -1;
    auto sum = 0.0;
    // The 50 samples past the end must come out as exactly 0.0, so a rounding residue left in any
    // layer counts as a longer response.
    for (auto i = 0; i < impulseSamples + 50; ++i)
    {
        const auto out = stack.process (i == 0 ? 1.0 : 0.0);
        if (out != 0.0)
        {
            ++nonZero;
            lastNonZero = i;
        }
        sum += out;
    }

    EXPECT_EQ (nonZero, impulseSamples);
    // Together with the count, this rules out gaps: as many non-zero outputs as the response is
    // long, the last at its final index, must fill every index from 0.
    EXPECT_EQ (lastNonZero, impulseSamples - 1);
    EXPECT_NEAR (sum, 1.0, 1e-12);

    stack.settle (1.0);
    EXPECT_EQ (stack.process (1.0), 1.0);
}

INSTANTIATE_TEST_SUITE_P (Lengths, BoxStackLengthTest, ::testing::Values (1, 2, 3, 4, 220, 240, 1000));

TEST (EnvelopeFilterTest, SampleDelayReturnsTheInputDelayedAndClearForgetsIt)
{
    for (const auto delaySamples : { 0, 1, 5, 220 })
    {
        SCOPED_TRACE (delaySamples);
        const auto values = randomValues (3 * delaySamples + 300, 3);
        SampleDelay delay;
        delay.resize (delaySamples);

        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ (delay.process (values[i]), i >= (size_t) delaySamples ? values[i - (size_t) delaySamples] : 0.0) << "at " << i;

        delay.clear();
        for (auto i = 0; i < delaySamples; ++i)
            ASSERT_EQ (delay.process (1.0), 0.0);
        // With a delay of 5, the loop has stored five ones and this push returns the first of
        // them. With no delay the loop does not run and the 2 comes straight back.
        EXPECT_EQ (delay.process (2.0), delaySamples == 0 ? 2.0 : 1.0);
    }
}
