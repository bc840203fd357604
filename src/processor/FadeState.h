#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The fade applied to the engine's output when the host transport stops: linear over 20 ms per
// channel, then silence in the block where it ends; afterwards the processor passes its input
// through untouched.
struct FadeState
{
    int32_t fadeLength = 0;
    std::array<int32_t, 16> counters {};

    void prepare (double sampleRate) noexcept
    {
        const float samples = static_cast<float> (sampleRate) * 0.02f;
        fadeLength = samples >= 1.0f ? static_cast<int32_t> (std::min (samples, 1.0e9f)) : 0; // any rate a host names
    }
    void arm() noexcept { counters.fill (fadeLength); }
    void disarm() noexcept { counters.fill (0); }

    bool isFading (int numChannels) const noexcept
    {
        for (int ch = 0; ch < std::min (numChannels, static_cast<int> (counters.size())); ++ch)
            if (counters[static_cast<size_t> (ch)] > 0)
                return true;
        return false;
    }

    void apply (juce::AudioBuffer<float>& buffer) noexcept
    {
        const int channels = std::min (buffer.getNumChannels(), static_cast<int> (counters.size()));
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& remaining = counters[static_cast<size_t> (ch)];
            auto* samples = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (remaining > 0)
                    samples[i] *= static_cast<float> (remaining--) / static_cast<float> (fadeLength);
                else
                    samples[i] = 0.0f;
            }
        }
    }
};
