#pragma once

#include "engine/TimeStretchUnit.h"

#include <array>
#include <cmath>
#include <memory>

// A deterministic stand-in for the spectral stretcher. Each block of n input samples becomes
// round(ratio * n) output samples by linear interpolation: output j reads the input at
// (j + 1) * n / N - 1, so the last output of a block is the block's last input and the first
// ones lean on the previous block's last sample. Linear interpolation is exact on a straight
// line, so with a ramp as input every output sample's value is the input time it was made
// from, which lets tests check the engine's bookkeeping to the sample.
class RampResampler final : public TimeStretchUnit
{
public:
    explicit RampResampler (int32_t latencyToReport = 0) : latency (latencyToReport) {}

    void prepare (double, int32_t numChannels) override
    {
        channels = numChannels;
        previous.fill (0.0f);
    }

    void setPitchAndRatio (float newSemitones, float newRatio) override
    {
        semitones = newSemitones;
        ratio = newRatio;
    }

    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) override
    {
        const int n = input.getNumSamples();
        const int produced = static_cast<int> (std::lround (ratio * static_cast<float> (n)));

        // A changed data pointer means the engine's output buffer was too small: an allocation
        // on the audio thread that the allocation guard cannot see (the framework uses malloc).
        const float* before = output.getNumChannels() > 0 ? output.getReadPointer (0) : nullptr;
        output.setSize (input.getNumChannels(), produced, false, false, true);
        if (before != nullptr && output.getNumChannels() > 0 && output.getReadPointer (0) != before)
            outputReallocated = true;

        for (int c = 0; c < input.getNumChannels(); ++c)
        {
            const float* in = input.getReadPointer (c);
            const auto at = [&] (int i) { return i < 0 ? static_cast<double> (previous[static_cast<size_t> (c)]) : static_cast<double> (in[i]); };
            float* out = output.getWritePointer (c);
            for (int j = 0; j < produced; ++j)
            {
                const double position = static_cast<double> (j + 1) * n / produced - 1.0;
                const int i0 = static_cast<int> (std::floor (position));
                const double fraction = position - i0;
                out[j] = static_cast<float> (fraction > 0.0 ? at (i0) + fraction * (at (i0 + 1) - at (i0)) : at (i0));
            }
            if (n > 0)
                previous[static_cast<size_t> (c)] = in[n - 1];
        }
    }

    void reset() override
    {
        previous.fill (0.0f);
        ++resets;
    }

    int32_t latencySamples() const override { return latency; }

    // Each output sample is made from input of its own block: nothing trails behind.
    int32_t blockSamples() const override { return 0; }

    int32_t latency = 0;
    int32_t channels = 0;
    float semitones = 0.0f;
    float ratio = 1.0f;
    int resets = 0;
    bool outputReallocated = false;

private:
    std::array<float, 16> previous {};
};
