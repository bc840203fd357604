/*
 * Keeps a copy of queued samples to fade out: begin() peeks them, so the backlog itself loses
 * nothing, and apply() moves position through the copy, block by block, until it reaches total.
 */
#include "engine/EqualPowerCrossfade.h"

#include "engine/GrowableAudioFifo.h"

#include <algorithm>
#include <cmath>

void EqualPowerCrossfade::prepare (int numChannels, int maxLength)
{
    fadingOut.setSize (numChannels, std::max (0, maxLength));
    cancel();
}

void EqualPowerCrossfade::begin (const GrowableAudioFifo& backlog, int length) noexcept
{
    cancel();
    total = std::min ({ length, fadingOut.getNumSamples(), backlog.size() });
    // A negative length or an empty backlog gives a total of 0, so apply() runs no iteration and
    // does not divide by it.
    total = std::max (0, total);
    backlog.peek (fadingOut, total);
}

void EqualPowerCrossfade::apply (juce::AudioBuffer<float>& block) noexcept
{
    const int count = std::min (remaining(), block.getNumSamples());
    const int numChannels = std::min (fadingOut.getNumChannels(), block.getNumChannels());
    for (int i = 0; i < count; ++i)
    {
        // Counting from i + 1 ends the fade exactly on the new output: a total of 4 gives 0.25,
        // 0.5, 0.75 and 1.
        const double angle = std::clamp (static_cast<double> (position + i + 1) / total, 0.0, 1.0) * juce::MathConstants<double>::halfPi;
        const double rising = std::sin (angle);
        const double falling = std::cos (angle);
        for (int c = 0; c < numChannels; ++c)
        {
            float& sample = block.getWritePointer (c)[i];
            sample = static_cast<float> (sample * rising + fadingOut.getSample (c, position + i) * falling);
        }
    }
    position += count;
}

void EqualPowerCrossfade::cancel() noexcept
{
    total = position = 0;
}
