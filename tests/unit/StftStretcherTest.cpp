#include "engine/StftStretcher.h"
#include "StretchTestSignals.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace stretchtest;

namespace
{
constexpr std::uint32_t engineSeed = 1592612839u;

juce::AudioBuffer<float> stereo (const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer (2, static_cast<int> (samples.size()));
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, samples.data(), static_cast<int> (samples.size()));
    return buffer;
}

int producedFor (StftStretcher& unit, int inputSamples)
{
    juce::AudioBuffer<float> input (2, inputSamples), output;
    input.clear();
    unit.process (input, output);
    EXPECT_EQ (output.getNumChannels(), 2);
    return output.getNumSamples();
}

// Feeds the same signal in blocks and returns channel 0 of everything produced.
std::vector<float> render (StftStretcher& unit, const std::vector<float>& signal, int blockSize = 512)
{
    std::vector<float> out;
    juce::AudioBuffer<float> input (2, blockSize), output;
    for (std::size_t start = 0; start + static_cast<std::size_t> (blockSize) <= signal.size(); start += static_cast<std::size_t> (blockSize))
    {
        for (int c = 0; c < 2; ++c)
            input.copyFrom (c, 0, signal.data() + start, blockSize);
        unit.process (input, output);
        out.insert (out.end(), output.getReadPointer (0), output.getReadPointer (0) + output.getNumSamples());
    }
    return out;
}
} // namespace

TEST (StftStretcher, OutputLengthFollowsTheRatio)
{
    struct Case { int input; float ratio; int output; };
    for (const auto& c : { Case { 512, 1.0f, 512 }, Case { 512, 2.0f, 1024 }, Case { 3, 1.5f, 5 }, Case { 0, 2.0f, 0 } })
    {
        StftStretcher unit (engineSeed);
        unit.setPitchAndRatio (0.0f, c.ratio);
        EXPECT_EQ (producedFor (unit, c.input), c.output) << c.input << " at " << c.ratio;
    }
}

TEST (StftStretcher, OutputCountTracksTheRatioOverManyCalls)
{
    // Speed -1 semitone at 64-sample blocks, and one-sample chop segments at 1.5: the fraction
    // each call cannot produce is carried, so the total stays within one sample of ratio x input.
    struct Case { float ratio; int block; int calls; };
    for (const auto& c : { Case { std::pow (2.0f, 1.0f / 12.0f), 64, 2000 }, Case { 1.5f, 1, 999 } })
    {
        StftStretcher unit (engineSeed);
        unit.setPitchAndRatio (0.0f, c.ratio);
        long total = 0;
        for (int i = 0; i < c.calls; ++i)
            total += producedFor (unit, c.block);
        EXPECT_NEAR (static_cast<double> (total), static_cast<double> (c.ratio) * c.block * c.calls, 1.0) << c.ratio;
    }

    // A new ratio starts its count afresh: the first call gives the plain rounded figure.
    StftStretcher unit (engineSeed);
    unit.setPitchAndRatio (0.0f, 1.5f);
    EXPECT_EQ (producedFor (unit, 3), 5);
    unit.setPitchAndRatio (0.0f, 2.5f);
    EXPECT_EQ (producedFor (unit, 3), 8);
}

TEST (StftStretcher, LatencyIsOneBlockAtRatioOneAndGrowsWithTheRatio)
{
    StftStretcher unit (engineSeed);
    unit.prepare (44100.0f, 2);
    EXPECT_EQ (unit.latencySamples(), 5292);
    unit.setPitchAndRatio (-12.0f, 2.0f);
    EXPECT_EQ (unit.latencySamples(), 7938);
    unit.prepare (48000.0f, 2);
    EXPECT_EQ (unit.latencySamples(), 2880 + 5760);
}

TEST (StftStretcher, TransposeIsReappliedOnlyWhenItsInputsChange)
{
    StftStretcher unit (engineSeed);
    const auto& library = unit.library();
    const float multiplier = std::pow (2.0f, -7.0f / 12.0f);

    unit.setPitchAndRatio (-7.0f, 1.0f);
    EXPECT_FLOAT_EQ (library.transposeMultiplier(), multiplier);
    EXPECT_FLOAT_EQ (library.tonalityLimit(), 8000.0f / 44100.0f / std::sqrt (multiplier));
    EXPECT_EQ (library.blockSamples(), 5292);

    unit.reset();
    EXPECT_FLOAT_EQ (library.transposeMultiplier(), multiplier);

    unit.prepare (48000.0f, 2);
    EXPECT_EQ (library.blockSamples(), 5760);
    EXPECT_EQ (library.intervalSamples(), 1440);
    EXPECT_FLOAT_EQ (library.tonalityLimit(), 8000.0f / 48000.0f / std::sqrt (multiplier));
}

TEST (StftStretcher, PrepareResetsOnlyOnAFormatChange)
{
    // The second half of a signal comes out the same whether or not an unchanged prepare came
    // in between; a reset would have cleared the first half from the window.
    const auto signal = sine (300.0, 16 * 512);
    const std::vector<float> first (signal.begin(), signal.begin() + 8 * 512);
    const std::vector<float> second (signal.begin() + 8 * 512, signal.end());

    StftStretcher plain (engineSeed), prepared (engineSeed), reset (engineSeed);
    for (auto* unit : { &plain, &prepared, &reset })
        render (*unit, first);
    prepared.prepare (44100.0f, 2);
    reset.prepare (44100.0f, 1);
    reset.prepare (44100.0f, 2);
    const auto expected = render (plain, second);
    EXPECT_TRUE (render (prepared, second) == expected);
    EXPECT_FALSE (render (reset, second) == expected);
}

TEST (StftStretcher, UnusableRatesKeepThePreviousConfiguration)
{
    StftStretcher unit (engineSeed);
    unit.prepare (48000.0f, 2);
    for (const float rate : { std::nanf (""), std::numeric_limits<float>::infinity(), 0.0f, 20.0f, -44100.0f })
    {
        unit.prepare (rate, 2);
        EXPECT_EQ (unit.library().blockSamples(), 5760) << rate;
        EXPECT_FLOAT_EQ (unit.library().tonalityLimit(), 8000.0f / 48000.0f) << rate;
    }
}

TEST (StftStretcher, IsTransparentAtRatioOneAndShiftsPitch)
{
    const auto tone = sine (440.0, 3 * 44100);
    StftStretcher unit (engineSeed);
    const auto out = render (unit, tone);
    double error = 0.0;
    for (std::size_t i = 5292; i < out.size(); ++i)
        error = std::max (error, static_cast<double> (std::abs (out[i] - tone[i - 5292])));
    EXPECT_LT (decibels (error / 0.5), -50.0);

    StftStretcher shifter (engineSeed);
    shifter.setPitchAndRatio (12.0f, 2.0f);
    const auto up = render (shifter, tone);
    EXPECT_NEAR (cents (measuredHz (up, 4 * 5292, up.size() - 5292), 880.0), 0.0, 2.0);
}

TEST (StftStretcher, OutputBufferIsReusedAndProcessingIsRealtimeSafe)
{
    StftStretcher unit (engineSeed);
    const auto noise = stereo (whiteNoise (512, 9));
    juce::AudioBuffer<float> output (2, 4096);
    output.clear();

    RealtimeGuard guard;
    // Already the size 512 samples at ratio 8 need: the very same storage, marked as signal.
    const float* storage = output.getReadPointer (0);
    unit.setPitchAndRatio (0.0f, 8.0f);
    unit.process (noise, output);
    const bool keptStorage = output.getReadPointer (0) == storage;
    const bool markedAsSignal = ! output.hasBeenCleared();

    // Shorter outputs fit the existing allocation.
    for (int i = 0; i < 20; ++i)
    {
        unit.setPitchAndRatio (i % 2 == 0 ? 0.0f : -3.0f, 1.0f + static_cast<float> (i) * 0.2f);
        unit.process (noise, output);
    }
    unit.reset();
    unit.prepare (44100.0f, 2);
    const auto allocations = guard.allocations();
    const auto locks = guard.locks();

    EXPECT_TRUE (keptStorage);
    EXPECT_TRUE (markedAsSignal);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
}

TEST (StftStretcher, StaysRealtimeSafeAtUnusualSampleRates)
{
    // A frame of 0.12 s at these rates has a large prime factor (41 and 881), for which the
    // transform library falls back to code that allocates while it transforms.
    const auto noise = stereo (whiteNoise (512, 9));
    juce::AudioBuffer<float> output (2, 4096);
    for (const float rate : { 41000.0f, 44056.0f })
    {
        StftStretcher unit (engineSeed);
        unit.prepare (rate, 2);
        unit.setPitchAndRatio (-3.0f, 1.5f);
        for (int block = 0; block < 8; ++block) // past the first frames, which may take other paths
            unit.process (noise, output);

        RealtimeGuard guard;
        for (int block = 0; block < 200; ++block)
        {
            unit.setPitchAndRatio (block < 100 ? -3.0f : 4.0f, block < 100 ? 1.5f : 0.8f);
            unit.process (noise, output);
        }
        EXPECT_EQ (guard.allocations(), 0u) << rate;
        EXPECT_EQ (guard.locks(), 0u) << rate;

        // The frame that avoids it still plays a tone through unchanged but for rounding,
        // delayed by the latency the host is told.
        const auto tone = sine (440.0 * rate / 44100.0, 2 * static_cast<int> (rate));
        StftStretcher plain (engineSeed);
        plain.prepare (rate, 2);
        const auto out = render (plain, tone);
        const auto latency = static_cast<std::size_t> (StftStretcher::latencyAt (rate, 1.0f));
        double error = 0.0;
        for (std::size_t i = latency; i < out.size(); ++i)
            error = std::max (error, static_cast<double> (std::abs (out[i] - tone[i - latency])));
        EXPECT_LT (error, 1.0e-6) << rate;
    }
}
