#pragma once

#include "engine/ChopGrid.h"
#include "engine/ChopReanchorQueue.h"
#include "engine/ChopTiming.h"
#include "engine/EngineLimits.h"
#include "engine/EqualPowerCrossfade.h"
#include "model/ChopOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

class ContinuousPlayback;
class TimeStretchUnit;

// Chop mode: the live input is slowed into the backlog as in continuous playback, but the
// playback is cut into windows of a musical length laid on the host's grid. At every window
// boundary a re-anchor is scheduled; once the boundary's audio has come through the stretcher
// the backlog is cut back so that the output restarts from the input that arrived at the
// boundary, crossfading from what it was about to play. Within a window the output falls behind
// the live input; at the next window it jumps back.
//
// A block is split only at window ends and due re-anchors, so a block without either runs the
// stretcher once. prepare() allocates; everything else is real-time safe.
class ChopPlayback
{
public:
    // What every engine update hands over.
    struct Settings
    {
        int32_t chopLengthId = defaultChopLengthId;
        float pluginTempo = EngineLimits::fallbackTempo; // the tempo of the windows when the host reports none
        ChopTiming timing;
    };

    // Sizes the crossfade room (40 ms) for the format and resets the chop state.
    void prepare (double sampleRate, int numChannels);

    void configure (const Settings& settings) noexcept;

    // Forgets the grid, the waiting re-anchors and a crossfade in progress: on a format change,
    // a restart of playback and a change of mode, direction or window length.
    void reset() noexcept;

    // Re-anchors at the start of the next block, as when the engine switches into Chop mode, with
    // at least the jump-to-live fade so that the switch itself does not click.
    void requestReanchor() noexcept { reanchorRequested = true; }

    // Plays the gain-staged block through the playback's backlog and stretcher, in place.
    void process (juce::AudioBuffer<float>& block, ContinuousPlayback& playback, TimeStretchUnit& stretcher,
                  float ratio, const ChopTransport& transport) noexcept;

    const ChopTiming& timing() const noexcept { return settings.timing; }
    int pendingReanchorCount() const noexcept { return reanchors.count(); }
    int64_t windowStartSample() const noexcept { return windows.windowStartSample(); }

    // Readouts of the last chop block, for the diagnostics report on the message thread.
    std::atomic<int32_t> chopGridSource { 0 };
    std::atomic<double> chopLiveWindow { 0.0 };  // samples
    std::atomic<int32_t> chopCrossfade { 0 };    // samples

private:
    void reanchor (ContinuousPlayback& playback, int32_t fadeLength) noexcept;

    Settings settings;
    double beats = 4.0;
    float sampleRate = 44100.0f;
    int preparedChannels = 0;
    int32_t fadeRoom = 0;

    ChopWindowTracker windows;
    ChopReanchorQueue reanchors;
    EqualPowerCrossfade seamFade;
    bool reanchorRequested = false;
};
