/*
 * Splits each block into segments, plays them through the ContinuousPlayback it is handed, and
 * trims that object's backlog at re-anchors. A window change seen by the tracker enters the queue
 * as a delay and comes out as a re-anchor once that many samples have been played. prepare() has
 * to come before process(), which leaves the block untouched while no channel is prepared.
 * Windows, queue and fade carry over from block to block until reset().
 */
#include "engine/ChopPlayback.h"

#include "engine/EngineLimits.h"
#include "engine/ContinuousPlayback.h"
#include "model/ChopOptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float fadeRoomSeconds = 0.04f; // room for the "High" smoothing

    // A crossfade never spans more than an eighth of a window, so a short window is not mostly fade.
    int32_t fadeLimitFor (double windowSamples) noexcept
    {
        // Clamped before the cast so that a huge window still fits int32; a window of 24000
        // samples allows a fade of 3000.
        return static_cast<int32_t> (std::clamp (windowSamples / 8.0, 1.0, static_cast<double> (std::numeric_limits<int32_t>::max())));
    }
}

void ChopPlayback::prepare (double newSampleRate, int numChannels)
{
    sampleRate = static_cast<float> (newSampleRate);
    preparedChannels = std::clamp (numChannels, 0, EngineLimits::maxChannels); // further channels keep their input
    fadeRoom = static_cast<int32_t> (std::ceil (fadeRoomSeconds * sampleRate)) + 8;
    seamFade.prepare (preparedChannels, fadeRoom);
    reset();
}

void ChopPlayback::configure (const Settings& newSettings) noexcept
{
    settings = newSettings;
    beats = chopLengthOption (settings.chopLengthId).beats;
}

void ChopPlayback::reset() noexcept
{
    windows.reset();
    reanchors.clear();
    seamFade.cancel();
    reanchorRequested = false;
}

void ChopPlayback::process (juce::AudioBuffer<float>& block, ContinuousPlayback& playback, TimeStretchUnit& stretcher,
                            float ratio, const ChopTransport& transport) noexcept
{
    const int numSamples = block.getNumSamples();
    const int channels = std::min (block.getNumChannels(), preparedChannels);
    if (numSamples <= 0 || channels <= 0)
        return;

    const ChopGrid grid (transport, beats, sampleRate, settings.pluginTempo);
    const int32_t fadeLimit = std::min (fadeRoom, fadeLimitFor (grid.windowSamples()));
    // Staying within fadeRoom matters because seamFade was prepared for no more than that.
    const int32_t seamFadeLength = std::min (settings.timing.smoothSamples, fadeLimit);
    chopGridSource.store (static_cast<int32_t> (grid.source()));
    chopLiveWindow.store (grid.windowSamples());
    chopCrossfade.store (seamFadeLength);

    if (reanchorRequested)
    {
        reanchorRequested = false;
        reanchor (playback, std::min (std::max (playback.forwardFadeLength(), settings.timing.smoothSamples), fadeLimit));
    }

    // A host loop or locate: re-anchor on the new position, and do not count the jump itself as a
    // window boundary.
    if (transport.jumped)
    {
        reanchors.schedule (settings.timing.reanchorDelay);
        // Otherwise follow() below could take the new position for another window and schedule a
        // second re-anchor.
        windows.forget();
    }

    for (int start = 0; start < numSamples;)
    {
        const auto position = grid.at (start);
        if (windows.follow (grid.source(), position))
            reanchors.schedule (settings.timing.reanchorDelay);

        // Runs after scheduling, so a delay of 0 is served at once, and before limit(), so
        // whatever still waits is above 0 and the segment is at least 1 sample long.
        for (int due = reanchors.takeDue(); due > 0; --due)
            reanchor (playback, seamFadeLength);

        const auto toWindowEnd = static_cast<int32_t> (std::min<int64_t> (position.samplesToEnd, numSamples - start));
        // In a block of 512 with a re-anchor due in 150 samples and the window ending at 200, the
        // first segment is 150 long and the second 50.
        const int length = reanchors.limit (toWindowEnd);

        juce::AudioBuffer<float> segment (block.getArrayOfWritePointers(), channels, start, length);
        playback.playThroughBacklog (segment, stretcher, ratio);
        seamFade.apply (segment);

        reanchors.advance (length);
        start += length;
    }
}

void ChopPlayback::reanchor (ContinuousPlayback& playback, int32_t fadeLength) noexcept
{
    const int filled = playback.backlog().size();
    const int keep = std::min (settings.timing.reanchorKeep, filled);
    const int drop = filled - keep;
    // When several re-anchors fall due together, the first makes the cut and the others return
    // here without restarting the fade.
    if (drop == 0)
        return;

    // Begun before the cut, while the samples it fades from are still in the backlog.
    seamFade.begin (playback.backlog(), fadeLength);
    if (keep < 1)
        playback.emptyBacklog();
    else
        playback.dropOldest (drop);
}
