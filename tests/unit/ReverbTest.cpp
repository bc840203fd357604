/*
 * Feeds noise, sine tones and silence to a serial and a parallel reverb unit and checks the output
 * against worked numbers. A unit is first prepared with a sample rate, a channel count and a
 * longest block. A shared helper then runs it on a buffer in place, so a test that needs its input
 * afterwards keeps a copy.
 */
#include "engine/output/ParallelReverbUnit.h"
#include "engine/output/SerialReverbUnit.h"
#include "unit/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 1024;

    // The seed fixes the samples, so a failing run can be repeated with the same input.
    juce::AudioBuffer<float> noise (int channels, int samples, float level, juce::int64 seed)
    {
        juce::Random random (seed);
        return noiseBuffer (random, channels, samples, level);
    }

    // One unit of each type, prepared alike.
    struct BothUnits
    {
        explicit BothUnits (int preparedChannels)
        {
            serial.prepare (sampleRate, preparedChannels, blockSize);
            parallel.prepare (sampleRate, preparedChannels, blockSize);
        }

        // The pointers refer to this object's own members, so they must not outlive it.
        std::array<ReverbUnit*, 2> all() { return { &serial, &parallel }; }

        SerialReverbUnit serial;
        ParallelReverbUnit parallel;
    };

    // The AudioBlock is only a view of the buffer's samples, so the output replaces the input.
    void process (ReverbUnit& unit, juce::AudioBuffer<float>& buffer)
    {
        unit.process (juce::dsp::AudioBlock<float> (buffer));
    }
}

class ReverbChannelsTest : public ::testing::TestWithParam<int> {};

TEST_P (ReverbChannelsTest, SerialUnitPassesTheDirectSignalAtOnePointOneFiveThenAddsATail)
{
    const auto channels = GetParam();
    SerialReverbUnit unit;
    unit.prepare (sampleRate, channels, blockSize);

    // The room's earliest reflection arrives after more than a block, so the first block is
    // the direct path alone: 0.15 x the reverb's doubled dry signal + 0.85 x dry.
    const auto input = noise (channels, blockSize, 0.5f, 6);
    auto buffer = input;
    process (unit, buffer);

    // 0.15 x 2 + 0.85 = 1.15, so an input sample of 0.4 must come out as 0.46.
    auto expected = input;
    expected.applyGain (1.15f);
    EXPECT_LT (maxDifference (buffer, expected), 1e-5f);

    // Silence has no direct part, so any level found here is the tail of the noise block before
    // it.
    juce::AudioBuffer<float> silence (channels, blockSize);
    silence.clear();
    process (unit, silence);
    for (auto c = 0; c < channels; ++c)
        EXPECT_GT (silence.getRMSLevel (c, 0, blockSize), 1e-3f) << "channel " << c;
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, ReverbChannelsTest, ::testing::Values (1, 2));

struct BandCase
{
    int channels;
    float frequency;
    float lowestRatio;
    float highestRatio;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// BandCase.
void PrintTo (const BandCase& band, std::ostream* out) { *out << band.channels << " ch " << band.frequency << " Hz"; }

class ParallelReverbBandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P (ParallelReverbBandTest, WetPathIsTheSerialUnitsWetPathBandLimited)
{
    // Both units run the same reverb on the same input, so the ratio of their wet parts
    // (output minus 0.85 x dry) is the parallel unit's band filter.
    const auto [channels, frequency, lowestRatio, highestRatio] = GetParam();
    BothUnits units (channels);

    const auto fadeIn = 0.5 * sampleRate;  // a soft start keeps the onset's spectrum narrow
    // Sample 66150. Whole blocks are skipped until one starts at or after it, so measuring begins
    // at 65 x 1024 = 66560, long after the fade ends at 22050.
    const auto measureFrom = (int) (1.5 * sampleRate);
    double serialEnergy = 0.0, parallelEnergy = 0.0;

    for (auto start = 0; start < 2 * (int) sampleRate; start += blockSize)
    {
        juce::AudioBuffer<float> dry (channels, blockSize);
        for (auto i = 0; i < blockSize; ++i)
        {
            // Counted from the start of the run, not of the block, so the sine's phase carries on
            // across block edges instead of jumping.
            const auto t = start + i;
            // Raised cosine: 0 at t = 0, 0.5 at 11025 and 1 from 22050 on.
            const auto envelope = t < fadeIn ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / fadeIn) : 1.0;
            for (auto c = 0; c < channels; ++c)
                dry.setSample (c, i, (float) (0.5 * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t / sampleRate)));
        }

        auto serialOut = dry;
        auto parallelOut = dry;
        // Both units also run on the blocks that are not measured, so their state has settled when
        // the sums begin.
        process (units.serial, serialOut);
        process (units.parallel, parallelOut);

        if (start < measureFrom)
            continue;

        for (auto c = 0; c < channels; ++c)
            for (auto i = 0; i < blockSize; ++i)
            {
                const auto dryPart = 0.85 * dry.getSample (c, i);
                serialEnergy += std::pow (serialOut.getSample (c, i) - dryPart, 2.0);
                parallelEnergy += std::pow (parallelOut.getSample (c, i) - dryPart, 2.0);
            }
    }

    // The sums hold squares, so the root turns them into an amplitude ratio: an energy ratio of
    // 0.0016 gives 0.04. A silent serial wet path would give NaN or infinity, which fails the
    // checks below.
    const auto ratio = std::sqrt (parallelEnergy / serialEnergy);
    EXPECT_GE (ratio, lowestRatio);
    EXPECT_LE (ratio, highestRatio);
}

INSTANTIATE_TEST_SUITE_P (Bands, ParallelReverbBandTest,
                          // Second-order Butterworth: (20 / 100)^2 = 0.04 below the band; above it
                          // the digital low-pass, with its zeros at Nyquist, keeps about 0.045 at 16 kHz.
                          ::testing::Values (BandCase { 2, 20.0f, 0.035f, 0.045f },
                                             BandCase { 2, 1000.0f, 0.98f, 1.02f },
                                             BandCase { 2, 16000.0f, 0.035f, 0.055f },
                                             BandCase { 1, 1000.0f, 0.98f, 1.02f }));

struct PassCase
{
    bool parallel;
    int preparedChannels;
    int channels;
    int samples;
};

void PrintTo (const PassCase& pass, std::ostream* out)
{
    *out << (pass.parallel ? "parallel" : "serial") << " prepared for " << pass.preparedChannels << " ch, "
         << pass.channels << " ch x " << pass.samples;
}

class ReverbPassThroughTest : public ::testing::TestWithParam<PassCase> {};

TEST_P (ReverbPassThroughTest, BlockTheUnitCannotTakeIsReturnedUnchanged)
{
    const auto [isParallel, preparedChannels, channels, samples] = GetParam();
    BothUnits units (preparedChannels);
    // The cast gives both branches a common base type; the two unit classes do not convert to each
    // other. The result is a reference, so no unit is copied.
    auto& unit = isParallel ? static_cast<ReverbUnit&> (units.parallel) : units.serial;

    const auto input = noise (channels, samples, 0.5f, 7);
    auto buffer = input;
    process (unit, buffer);

    // Exact equality: even the plain 0.85 dry gain would fail here.
    EXPECT_EQ (maxDifference (buffer, input), 0.0f);
}

// Longer than prepared, more channels than prepared, and three channels, which the reverb
// cannot take even when prepared for them.
INSTANTIATE_TEST_SUITE_P (Blocks, ReverbPassThroughTest,
                          ::testing::Values (PassCase { false, 2, 2, blockSize + 1 }, PassCase { true, 2, 2, blockSize + 1 },
                                             PassCase { false, 1, 2, 64 }, PassCase { true, 1, 2, 64 },
                                             PassCase { false, 4, 3, 64 }, PassCase { true, 4, 3, 64 }));

TEST (ReverbTest, ResetClearsTheTailOfBothUnits)
{
    BothUnits units (2);

    for (auto* unit : units.all())
    {
        // Processed in place, so each of the four passes feeds the previous output back in.
        auto loud = noise (2, blockSize, 0.5f, 8);
        for (auto i = 0; i < 4; ++i)
            process (*unit, loud);

        unit->reset();
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        // Several blocks, because sound left in the reverb may surface later than the first one.
        for (auto i = 0; i < 4; ++i)
        {
            process (*unit, silence);
            EXPECT_EQ (silence.getMagnitude (0, blockSize), 0.0f);
        }
    }
}
