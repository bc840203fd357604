#pragma once

#include "engine/BacklogSegments.h"
#include "engine/EqualPowerCrossfade.h"
#include "engine/GrowableAudioFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>

class TimeStretchUnit;

struct BacklogLimits
{
    int minCapacity = 0; // samples per channel
    int maxCapacity = 0;
};

// The slowed playback of the Simple and Stretch modes. Each block is time-stretched (more
// output than input), the stretched samples join the backlog, and a block's worth of the
// oldest backlog is played, so the output falls further behind the live input with every
// block. The backlog's segments say how much input time it stands for. A jump to live drops
// the backlog and fades from what it was about to play into the live continuation.
//
// prepare() allocates; everything else is real-time safe as long as the stretcher is.
class ContinuousPlayback
{
public:
    explicit ContinuousPlayback (int backlogChunkSamples = GrowableAudioFifo::defaultChunkSamples);

    // Sizes every buffer for blocks of up to maxBlockSize samples at ratios up to 2 and empties
    // the backlog. Returns false when the backlog's memory cannot be reserved; playback then
    // passes the input through.
    bool prepare (double sampleRate, int numChannels, int maxBlockSize, BacklogLimits limits);

    // Makes room for blocks of a new maximum size; the backlog keeps its content. Allocates.
    void resizeBlocks (int maxBlockSize);

    // Stretches the block at `ratio` into the backlog and replaces it with the backlog's oldest
    // samples; where the backlog runs short, the block keeps its input. A requested jump to live
    // happens first and its fade runs last.
    void process (juce::AudioBuffer<float>& block, TimeStretchUnit& stretcher, float ratio);

    // The part of process() between the jump and its fade, for playback modes that cut the
    // backlog themselves.
    void playThroughBacklog (juce::AudioBuffer<float>& block, TimeStretchUnit& stretcher, float ratio);

    // The next block drops the backlog and fades to live (nothing happens if it is empty).
    void requestJumpToLive() noexcept { jumpPending = true; }

    // Forgets a requested jump and stops a fade in progress.
    void cancelJumpToLive() noexcept;

    // Empties the backlog and its segments, for a restart of playback.
    void emptyBacklog() noexcept;

    // Removes up to numSamples of the oldest backlog unplayed, with the input time they stand
    // for, so that playback continues from later material.
    void dropOldest (int numSamples) noexcept;

    float secondsBehindLive (float sampleRate) const noexcept;

    bool isJumpPending() const noexcept { return jumpPending; }
    int forwardFadeRemaining() const noexcept { return forwardFade.remaining(); }
    int forwardFadeLength() const noexcept { return fadeLength; }
    const GrowableAudioFifo& backlog() const noexcept { return backlogFifo; }

    // Any thread but the audio thread: see RealtimeManager::populateMemoryAhead().
    void populateBacklogAhead() noexcept;
    const BacklogSegments& segments() const noexcept { return backlogSegments; }

private:
    void jumpToLive() noexcept;

    GrowableAudioFifo backlogFifo;
    BacklogSegments backlogSegments;
    EqualPowerCrossfade forwardFade;
    juce::AudioBuffer<float> stretched;
    int fadeLength = 1;
    bool jumpPending = false;
};
