/*
 * Stretches each block into a backlog and plays the oldest samples back in its place. The FIFO
 * holds the audio while the segments record how much input time it stands for, so each write,
 * read, drop or clear of one is matched in the other. A requested jump is only a flag until the
 * next process() call, which empties the backlog before playing and applies the fade afterwards.
 */
#include "engine/ContinuousPlayback.h"

#include "engine/EngineLimits.h"
#include "engine/TimeStretchUnit.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float forwardFadeSeconds = 0.02f;

    // The stretcher resizes its output within this allocation, so it never reallocates; the
    // extra sample covers a stretcher that carries rounding remainders from block to block.
    int stretchedCapacity (int maxBlockSize) noexcept { return static_cast<int> (EngineLimits::slowestRatio) * maxBlockSize + 1; }
}

ContinuousPlayback::ContinuousPlayback (int backlogChunkSamples)
    : backlogFifo (backlogChunkSamples)
{
}

bool ContinuousPlayback::prepare (double rate, int numChannels, int maxBlockSize, BacklogLimits limits)
{
    const auto sampleRate = static_cast<float> (rate);
    stretched.setSize (numChannels, stretchedCapacity (maxBlockSize));

    fadeLength = std::max (1, static_cast<int> (std::nearbyint (forwardFadeSeconds * sampleRate)));
    forwardFade.prepare (numChannels, static_cast<int> (std::ceil (forwardFadeSeconds * sampleRate)) + 8);

    jumpPending = false;
    backlogSegments.clear();
    return backlogFifo.configure (numChannels, limits.minCapacity, limits.maxCapacity, true);
}

void ContinuousPlayback::resizeBlocks (int maxBlockSize)
{
    // The last argument lets the buffer keep its allocation when that is already large enough; the
    // old samples are not preserved.
    stretched.setSize (stretched.getNumChannels(), stretchedCapacity (maxBlockSize), false, false, true);
}

void ContinuousPlayback::process (juce::AudioBuffer<float>& block, TimeStretchUnit& stretcher, float ratio)
{
    if (jumpPending)
        jumpToLive();
    playThroughBacklog (block, stretcher, ratio);
    forwardFade.apply (block);
}

void ContinuousPlayback::jumpToLive() noexcept
{
    jumpPending = false;
    if (backlogFifo.size() == 0)
        return;
    // The fade is given the backlog before it is emptied, since it starts from the samples that
    // would have played next.
    forwardFade.begin (backlogFifo, fadeLength);
    emptyBacklog();
}

void ContinuousPlayback::playThroughBacklog (juce::AudioBuffer<float>& block, TimeStretchUnit& stretcher, float ratio)
{
    const int numSamples = block.getNumSamples();
    stretcher.process (block, stretched);
    const int produced = stretched.getNumSamples();

    const int before = backlogFifo.size();
    const int added = backlogFifo.write (stretched, produced);
    const int after = before + added;
    // The segment gets the input share of what the FIFO accepted: 512 samples stretched to 1024,
    // with 1000 accepted, count as 500. Skipping an empty write also avoids dividing by a zero
    // output.
    if (added > 0)
        backlogSegments.add (added, static_cast<double> (added) * numSamples / produced, ratio);

    backlogFifo.read (block, numSamples);
    // Consumes what actually left the FIFO, which is less than numSamples when the backlog runs
    // short.
    backlogSegments.consume (after - backlogFifo.size());
}

void ContinuousPlayback::cancelJumpToLive() noexcept
{
    jumpPending = false;
    forwardFade.cancel();
}

void ContinuousPlayback::emptyBacklog() noexcept
{
    backlogFifo.clear();
    backlogSegments.clear();
}

void ContinuousPlayback::dropOldest (int numSamples) noexcept
{
    backlogSegments.consume (backlogFifo.drop (numSamples));
}

float ContinuousPlayback::secondsBehindLive (float sampleRate) const noexcept
{
    // The negated test turns away NaN as well as zero and negative rates.
    if (! (sampleRate > 0.0f))
        return 0.0f;
    return static_cast<float> (std::max (backlogSegments.inputSamples(), 0.0) / sampleRate);
}

void ContinuousPlayback::populateBacklogAhead() noexcept
{
    // Two chunks hold several seconds of backlog growth even at the slowest speed, far more
    // than the backlog gains between two calls.
    backlogFifo.populateAhead (2);
}
