#pragma once

#include <juce_dsp/juce_dsp.h>

// An optional room on the output. The output chain switches between units by type.
class ReverbUnit
{
public:
    virtual ~ReverbUnit() = default;

    // Allocates, and leaves the unit without a tail. Blocks larger than this, in channels or
    // samples, pass unchanged, as do blocks of other than one or two channels.
    virtual void prepare (double sampleRate, int channels, int blockSize) = 0;

    // Clears every tail and filter state.
    virtual void reset() noexcept = 0;

    // Replaces the block with the unit's blend of dry and reverberated signal.
    virtual void process (const juce::dsp::AudioBlock<float>& block) noexcept = 0;
};
