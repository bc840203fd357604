#pragma once

#include "engine/TimeStretchUnit.h"
#include "engine/stretch/SplitResolutionStretch.h"

#include <cstdint>

// The product's time-stretch and pitch-shift unit: owns one spectral stretcher, decides when it
// is reconfigured and how many output samples each call produces.
class StftStretcher final : public TimeStretchUnit
{
public:
    explicit StftStretcher (std::uint32_t seed);

    void prepare (double sampleRate, int32_t channels) override;
    void setPitchAndRatio (float semitones, float ratio) override;
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) override;
    void reset() override;
    int32_t latencySamples() const override;

    // The latency a stretcher prepared for the sample rate has at the ratio, without building one.
    static int32_t latencyAt (float sampleRate, float ratio) noexcept;
    int32_t blockSamples() const override;

    const spectral::SplitResolutionStretch& library() const noexcept { return stretcher; }

private:
    void applyTranspose() noexcept;
    int outputLengthFor (int inputSamples) noexcept;

    spectral::SplitResolutionStretch stretcher;
    int32_t channels = 2;
    float semitones = 0.0f;
    float sampleRate = 44100.0f;
    float ratio = 1.0f;
    float tonalityLimitHz = 8000.0f;

    // Rounding each call's output length alone would make the real speed depend on the host's
    // block size; the part of the exact length not yet produced carries over while the ratio
    // stays the same.
    double outputRemainder = 0.0;
};
