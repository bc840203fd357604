#include "engine/output/LimiterBank.h"
#include "engine/output/LimiterChannel.h"
#include "unit/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
    // Runs the samples through the channel in blocks of blockSize and returns the output.
    std::vector<float> limit (LimiterChannel& limiter, std::vector<float> samples, int blockSize = 256)
    {
        for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
            limiter.process (samples.data() + start, (int) std::min ((size_t) blockSize, samples.size() - start));
        return samples;
    }

    std::vector<float> quietNoise (int count, unsigned seed) { return noiseSamples (count, 0.99f, seed); }

    LimiterChannel configured (double sampleRate)
    {
        LimiterChannel limiter;
        limiter.configure (sampleRate);
        return limiter;
    }
}

class LimiterRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P (LimiterRateTest, SignalBelowThresholdComesOutUnchangedAfterTheLookahead)
{
    auto limiter = configured (GetParam().sampleRate);
    const auto lookahead = GetParam().lookahead;
    ASSERT_EQ (limiter.lookaheadSamples(), lookahead);

    const auto input = quietNoise (5000, 4);
    const auto output = limit (limiter, input, 100);

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], i >= (size_t) lookahead ? input[i - (size_t) lookahead] : 0.0f) << "at " << i;
}

TEST_P (LimiterRateTest, LonePeakComesOutAtFullScaleAfterTheLookahead)
{
    auto limiter = configured (GetParam().sampleRate);
    const auto lookahead = (size_t) GetParam().lookahead;

    std::vector<float> input (2000, 0.0f);
    input[500] = 4.0f;
    const auto output = limit (limiter, input);

    EXPECT_NEAR (output[500 + lookahead], 1.0f, 1e-6f);
    EXPECT_LE (*std::max_element (output.begin(), output.end()), 1.0f);
}

// The lowest rates would round the look-ahead to nothing; the limiter then keeps one sample.
INSTANTIATE_TEST_SUITE_P (Rates, LimiterRateTest,
                          ::testing::Values (RateCase { 44100.0, 220 }, RateCase { 48000.0, 240 }, RateCase { 96000.0, 480 },
                                             RateCase { 150.0, 1 }, RateCase { 50.0, 1 }));

TEST (LimiterTest, RandomBurstsUpTo26DecibelsNeverExceedFullScale)
{
    for (unsigned seed = 1; seed <= 10; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const auto sampleRate = seed % 2 == 0 ? 48000.0 : 44100.0;
        auto limiter = configured (sampleRate);

        // Bursts of noise, sine and lone spikes at random levels up to 20 (+26 dB), with
        // quiet gaps between them so the release and the hold both come into play.
        std::vector<float> input;
        while (input.size() < 200000)
        {
            const auto level = std::pow (10.0f, (unit (generator) * 46.0f - 20.0f) / 20.0f);
            const auto length = 1 + (int) (unit (generator) * 3000.0f);
            const auto kind = (int) (unit (generator) * 3.0f);
            const auto frequency = 20.0f + unit (generator) * 10000.0f;

            for (auto i = 0; i < length; ++i)
            {
                const auto sine = std::sin (6.2831853f * frequency * (float) i / (float) sampleRate);
                const auto noise = unit (generator) * 2.0f - 1.0f;
                input.push_back (kind == 0 ? level * noise : kind == 1 ? level * sine : (i == 0 ? level : 0.0f));
            }
        }

        std::vector<float> output (input.size());
        for (size_t start = 0; start < input.size();)
        {
            const auto count = std::min ((size_t) (1 + unit (generator) * 1024.0f), input.size() - start);
            std::copy_n (input.begin() + (std::ptrdiff_t) start, count, output.begin() + (std::ptrdiff_t) start);
            limiter.process (output.data() + start, (int) count);
            start += count;
        }

        auto peak = 0.0f;
        for (const auto sample : output)
            peak = std::max (peak, std::abs (sample));

        EXPECT_LE (peak, 1.0f);
        EXPECT_GT (peak, 0.99f); // limited, not muted
    }
}

TEST (LimiterTest, GainIsHeldForTheWindowThenReleasesWithTheReleaseTimeConstant)
{
    const auto sampleRate = 44100.0;
    auto limiter = configured (sampleRate);
    const auto lookahead = 220;
    const auto window = lookahead + 661; // look-ahead plus 15 ms of hold
    const auto releaseCoefficient = 1.0 / (0.040 * sampleRate + 1.0);

    // A level of 2.0 needs a gain of 0.5; the quiet part afterwards shows the gain directly.
    const auto loudLength = 1000;
    std::vector<float> input (14000, 0.5f);
    std::fill_n (input.begin(), loudLength, 2.0f);
    const auto output = limit (limiter, input);
    const auto gainAt = [&] (int t) { return (double) output[(size_t) t] / input[(size_t) (t - lookahead)]; };

    const auto lastLoud = loudLength - 1;
    const auto holdEnd = lastLoud + window - 1; // the last input time whose window still holds the loud part
    for (auto t = loudLength + lookahead; t <= holdEnd; ++t)
        ASSERT_NEAR (gainAt (t), 0.5, 1e-12) << "at " << t;

    // The smoother is symmetric over the look-ahead, so the output gain follows the released
    // gain half a look-ahead late.
    const auto smootherCentre = (lookahead - 1) / 2.0;
    for (auto t = holdEnd + lookahead; t < (int) output.size(); t += 7)
    {
        const auto releasedFor = t - smootherCentre - holdEnd;
        ASSERT_NEAR (gainAt (t), 1.0 - 0.5 * std::pow (1.0 - releaseCoefficient, releasedFor), 3e-4) << "at " << t;
    }

    // 40 ms into the release the remaining reduction has fallen to about 1/e.
    EXPECT_NEAR (gainAt ((int) (holdEnd + smootherCentre + 1764)), 1.0 - 0.5 / std::exp (1.0), 1e-3);
}

TEST (LimiterTest, ResetEmptiesTheDelayAndRestoresUnityGain)
{
    auto limiter = configured (44100.0);
    limit (limiter, std::vector<float> (3000, 3.0f));

    limiter.reset();
    const auto input = quietNoise (1000, 5);
    const auto output = limit (limiter, input);

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], i >= 220 ? input[i - 220] : 0.0f) << "at " << i;
}

TEST (LimiterTest, BankLimitsItsChannelsAndPassesFurtherChannels)
{
    LimiterBank bank;
    EXPECT_EQ (bank.latencySamples(), 0);

    bank.rebuild (48000.0, 2);
    EXPECT_EQ (bank.latencySamples(), 240);

    juce::AudioBuffer<float> buffer (3, 1000);
    for (auto c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 3.0f, 1000);

    bank.process (juce::dsp::AudioBlock<float> (buffer));

    for (auto c = 0; c < 2; ++c)
        EXPECT_NEAR (buffer.getSample (c, 999), 1.0f, 1e-6f) << "channel " << c;
    EXPECT_EQ (buffer.getSample (2, 999), 3.0f);

    // resetLimiterChannels skips empty entries and resets the rest.
    std::vector<std::unique_ptr<LimiterChannel>> channels;
    channels.push_back (nullptr);
    channels.push_back (std::make_unique<LimiterChannel> (configured (44100.0)));
    limit (*channels[1], std::vector<float> (500, 3.0f));
    resetLimiterChannels (channels);
    EXPECT_EQ (limit (*channels[1], std::vector<float> (221, 0.5f))[220], 0.5f);
}
