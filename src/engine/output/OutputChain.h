#pragma once

#include "engine/output/LimiterBank.h"
#include "engine/output/ReverbStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The end of the output path, after playback and spin-down: a block holding an infinity or a
// NaN is silenced and clears every tail and limiter state; then the reverb stage; then the
// hard limiter unless it is disabled.
class OutputChain
{
public:
    // Allocates. Rebuilds only what the change needs: the limiter for a new rate or channel
    // count, the reverbs for any change. The same values again do nothing.
    void prepare (double sampleRate, int channels, int maxBlockSize);

    // Real-time safe. The first setting, given here or to process(), is taken as it is; a
    // later change of useReverb, or of reverbType while the reverb is on, crossfades over
    // 0.1 s. Type 1 is the serial reverb, any other the parallel one.
    void selectReverb (bool useReverb, int reverbType) noexcept { reverbStage.select (useReverb, reverbType); }

    // Real-time safe. Selects the reverb setting as selectReverb() does, then runs the chain.
    void process (juce::AudioBuffer<float>& buffer, bool useReverb, int reverbType, bool limiterEnabled) noexcept;

    // For a playback restart: the limiter forgets its history and delayed audio.
    void resetLimiter() noexcept;

    // The limiter's look-ahead. Part of the plug-in's latency only while the limiter runs.
    int limiterLatencySamples() const noexcept { return limiterBank.latencySamples(); }

private:
    ReverbStage reverbStage;
    LimiterBank limiterBank;
    double preparedSampleRate = 0.0;
    int preparedChannels = -1;
    int preparedBlockSize = -1;
};
