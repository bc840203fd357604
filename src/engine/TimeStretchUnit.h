#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// What the playback engine and the STFT spin-down need of a time-stretch and pitch-shift unit.
// The product uses the spectral StftStretcher; tests substitute deterministic units so that the
// engine's sample bookkeeping can be checked exactly.
class TimeStretchUnit
{
public:
    virtual ~TimeStretchUnit() = default;

    // Resets and reconfigures only when the channel count or sample rate changes.
    virtual void prepare (double sampleRate, int32_t channels) = 0;

    // The ratio is output samples per input sample (2 plays twice as long); it takes effect at
    // the next process call. A pitch change is applied at once.
    virtual void setPitchAndRatio (float semitones, float ratio) = 0;

    // Consumes all of the input and leaves the produced samples in output, which is resized
    // (reusing its allocation) to the input's channel count and the produced length.
    virtual void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) = 0;

    // Clears all history; pitch and sample rate stay in force.
    virtual void reset() = 0;

    // Where input sample t appears in the output at the current ratio r: r * t + latencySamples().
    virtual int32_t latencySamples() const = 0;

    // The length of the analysis block in samples. Half of it delays the input side of the
    // stretch and half the output side, which tells a caller how far the output's content
    // trails the input at a given ratio.
    virtual int32_t blockSamples() const = 0;
};
