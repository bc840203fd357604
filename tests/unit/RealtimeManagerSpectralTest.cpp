/*
 * Plays a 440 Hz sine through a fully built engine block by block, in place, and measures the
 * pitch that comes out by timing zero crossings. A second test builds one engine per row of
 * settings and compares the latency it publishes with the value computed from those settings
 * alone.
 */
#include "engine/RealtimeManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Frequency from the rising zero crossings of the block's left channel, interpolated
    // between samples.
    double measuredFrequency (const juce::AudioBuffer<float>& signal, int from, double sampleRate)
    {
        const float* x = signal.getReadPointer (0);
        // Negative means no crossing found yet; real positions are never below zero.
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (int i = from + 1; i < signal.getNumSamples(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                // The straight line between the two samples gives the fraction: from -0.1 to 0.3
                // it is -0.1 / -0.4 = 0.25, a quarter sample after i - 1.
                const double at = (i - 1) + x[i - 1] / static_cast<double> (x[i - 1] - x[i]);
                if (first < 0.0)
                    first = at;
                else
                    ++crossings;
                last = at;
            }
        // The first crossing only starts the clock, so the count is of whole periods between first
        // and last. With fewer than two crossings the result is 0, which also avoids dividing by
        // zero.
        return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
    }
} // namespace

struct SpectralCase
{
    const char* name;
    int32_t mode;
    float speed, stretch;
    double expectedHz;
};

class RealtimeManagerSpectral : public ::testing::TestWithParam<SpectralCase> {};

// The engine with the product's stretcher: slowing by an octave halves the pitch of a sine,
// stretching keeps it.
TEST_P (RealtimeManagerSpectral, SineComesOutAtThePitchOfTheMode)
{
    const auto& spectral = GetParam();
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    EngineSettings settings;
    settings.model.playbackMode = spectral.mode;
    settings.speed = spectral.speed;
    settings.stretch = spectral.stretch;
    settings.sampleRate = static_cast<float> (sampleRate);
    settings.numChannels = 2;
    settings.maxBlockSize = blockSize;
    RealtimeManager engine;
    engine.prepare (settings);

    // Integer division rounds three seconds down to whole blocks: 132300 / 512 gives 258, so
    // 132096 samples.
    const int total = static_cast<int> (3 * sampleRate) / blockSize * blockSize;
    juce::AudioBuffer<float> signal (2, total);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            signal.setSample (c, i, 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate)));

    for (int start = 0; start < total; start += blockSize)
    {
        // This buffer refers to the signal's own memory, so processing overwrites the input with
        // the output that is measured below.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, blockSize);
        engine.update (settings);
        engine.process (block);
    }
    // Only the second half is measured, which leaves the latency and the start of playback out.
    // The tolerance is 1 %, or 2.2 Hz at 220 Hz.
    EXPECT_NEAR (measuredFrequency (signal, total / 2, sampleRate), spectral.expectedHz, spectral.expectedHz * 0.01);
}

INSTANTIATE_TEST_SUITE_P (
    Modes, RealtimeManagerSpectral,
    ::testing::Values (SpectralCase { "SlowestSpeedHalvesThePitch", PlaybackMode::simple, -12.0f, 1.0f, 220.0 },
                       SpectralCase { "StretchKeepsThePitch", PlaybackMode::stretch, 0.0f, 0.75f, 440.0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// The latency the processor reports before any audio has run is computed from the settings
// alone; it must be what the built engine then has.
TEST (RealtimeManagerLatency, ComputedFromTheSettingsAsTheBuiltEngineHasIt)
{
    struct Case
    {
        float sampleRate, speed, stretch;
        int32_t mode;
        bool limiterOff;
        // A negative value means no fixed figure: the row then only checks that both computations
        // agree.
        int32_t expected;
    };
    // Speed -12 and stretch 0.5 both give a time ratio of 2, hence the same 8158. Turning the
    // limiter off takes away its 5 ms, 220 samples at 44.1 kHz, leaving 7938.
    const Case cases[] = {
        { 44100.0f, -12.0f, 1.0f, PlaybackMode::simple, false, 8158 },
        { 44100.0f, -12.0f, 1.0f, PlaybackMode::chop, true, 7938 },
        { 44100.0f, 0.0f, 0.5f, PlaybackMode::stretch, false, 8158 },
        { 44100.0f, 0.0f, 1.0f, PlaybackMode::simple, false, 5512 },
        { 48000.0f, -5.0f, 0.75f, PlaybackMode::stretch, false, -1 },
        { 96000.0f, -7.0f, 1.0f, 3, false, -1 }, // an unknown mode plays as simple
        { 0.0f, -12.0f, 1.0f, PlaybackMode::simple, false, 0 },
    };
    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.sampleRate = c.sampleRate;
        settings.numChannels = 2;
        settings.maxBlockSize = 512;
        settings.speed = c.speed;
        settings.stretch = c.stretch;
        settings.model.playbackMode = c.mode;
        settings.model.disableLimiter = c.limiterOff;
        RealtimeManager engine;
        engine.prepare (settings);
        // No block is processed first, so the engine's figure must already stand after prepare.
        EXPECT_EQ (RealtimeManager::latencyFor (settings), engine.readouts().latency()) << c.sampleRate << " " << c.speed << " " << c.stretch;
        if (c.expected >= 0)
            EXPECT_EQ (RealtimeManager::latencyFor (settings), c.expected) << c.sampleRate << " " << c.speed << " " << c.stretch;
    }
}
