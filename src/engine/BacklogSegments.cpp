/*
 * Keeps a ring of segments and two running totals that change together with it. New samples enter
 * at the newest end through add, and consume takes them from `head`, wrapping at capacity.
 */
#include "engine/BacklogSegments.h"

void BacklogSegments::add (int32_t outputSamples, double inputSamples, float ratio) noexcept
{
    if (outputSamples <= 0)
        return;

    // Written as a negated equality so that a NaN ratio also counts as a change.
    const bool ratioDiffers = numSegments > 0 && ! (ring[slot (numSegments - 1)].ratio == ratio);
    if (numSegments == 0 || (numSegments < capacity && ratioDiffers))
    {
        ring[slot (numSegments)] = { outputSamples, inputSamples, ratio };
        ++numSegments;
    }
    else
    {
        // When a full ring forces a merge, the whole segment takes on the latest ratio.
        auto& newest = ring[slot (numSegments - 1)];
        newest.samples += outputSamples;
        newest.inputSamples += inputSamples;
        newest.ratio = ratio;
    }
    totalSamples += outputSamples;
    totalInputSamples += inputSamples;
}

void BacklogSegments::consume (int32_t outputSamples) noexcept
{
    while (outputSamples > 0 && numSegments > 0)
    {
        auto& oldest = ring[slot (0)];
        if (outputSamples < oldest.samples)
        {
            // Playing 30 of 100 samples made from 50.0 of input gives up 15.0 and leaves 70 made
            // from 35.0.
            const double part = outputSamples * oldest.inputSamples / oldest.samples;
            oldest.samples -= outputSamples;
            oldest.inputSamples -= part;
            totalSamples -= outputSamples;
            totalInputSamples -= part;
            return;
        }
        outputSamples -= oldest.samples;
        totalSamples -= oldest.samples;
        totalInputSamples -= oldest.inputSamples;
        head = (head + 1) % capacity;
        --numSegments;
    }
    // Resets the input total to exactly zero, dropping any rounding left by the repeated
    // subtractions.
    if (numSegments == 0)
        clear();
}

void BacklogSegments::clear() noexcept
{
    head = numSegments = 0;
    totalSamples = 0;
    totalInputSamples = 0.0;
}
