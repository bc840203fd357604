#pragma once

#include <juce_dsp/juce_dsp.h>

// The reverberator both reverb units share: JUCE's reverb with the product's fixed room, and a
// scratch buffer of the prepared size that holds the copy a unit blends with, so that
// processing never allocates.
class RoomReverb
{
public:
    using Block = juce::dsp::AudioBlock<float>;

    // Share of the reverberated signal in a unit's output.
    static constexpr float wetShare = 0.15f;

    // Allocates.
    void prepare (double sampleRate, int channels, int blockSize);

    void reset() noexcept;

    // True when the block fits the prepared size and has a channel count the reverb takes
    // (mono or stereo). Other blocks must pass through unchanged.
    bool accepts (const Block& block) const noexcept;

    // Copies an accepted block into the scratch buffer and returns the copy.
    Block copyToScratch (const Block& block) noexcept;

    // Reverberates an accepted block in place. The result carries the direct signal at
    // twice its level (the reverb's dry gain at full dry level) plus the room.
    void reverberate (const Block& block) noexcept;

    // target = targetShare * target + (1 - targetShare) * other.
    static void blend (const Block& target, float targetShare, const Block& other) noexcept;

private:
    juce::dsp::Reverb reverb;
    juce::AudioBuffer<float> scratch;
};
