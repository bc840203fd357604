/*
 * Runs one fixed room reverb and owns the scratch memory that lets a unit keep dry and wet signals
 * apart. After prepare(), a unit checks accepts(), takes a copy, reverberates either the copy or
 * the original, then blends the two. The copy is a view of the scratch buffer, so the next
 * copyToScratch() or reset() overwrites it.
 */
#include "engine/output/RoomReverb.h"

namespace
{
    juce::Reverb::Parameters roomParameters()
    {
        juce::Reverb::Parameters parameters;
        parameters.roomSize = 0.8f;
        parameters.damping = 0.4f;
        parameters.wetLevel = 1.0f;
        parameters.dryLevel = 1.0f;
        parameters.width = 1.0f;
        parameters.freezeMode = 0.3f; // below 0.5: not frozen
        return parameters;
    }
}

void RoomReverb::prepare (double sampleRate, int channels, int blockSize)
{
    // Parameters first: preparing then settles the reverb's gain smoothing on them, so the
    // first block does not glide in from the framework's default levels.
    reverb.setParameters (roomParameters());
    reverb.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });
    reverb.reset();

    if (scratch.getNumChannels() != channels || scratch.getNumSamples() != blockSize)
        scratch.setSize (channels, blockSize);

    // Also covers the case where the size is unchanged and old samples remain.
    scratch.clear();
}

void RoomReverb::reset() noexcept
{
    reverb.reset();
    scratch.clear();
}

bool RoomReverb::accepts (const Block& block) const noexcept
{
    const auto channels = block.getNumChannels();
    return (channels == 1 || channels == 2)
        && channels <= (size_t) scratch.getNumChannels()
        && block.getNumSamples() <= (size_t) scratch.getNumSamples();
}

RoomReverb::Block RoomReverb::copyToScratch (const Block& block) noexcept
{
    // Taking the sub-blocks relies on accepts() having checked both dimensions.
    const auto copy = Block (scratch).getSubsetChannelBlock (0, block.getNumChannels())
                                     .getSubBlock (0, block.getNumSamples());
    copy.copyFrom (block);
    return copy;
}

void RoomReverb::reverberate (const Block& block) noexcept
{
    // The context needs a non-const block; copying the view still leaves it pointing at the
    // caller's samples.
    auto target = block;
    reverb.process (juce::dsp::ProcessContextReplacing<float> (target));
}

void RoomReverb::blend (const Block& target, float targetShare, const Block& other) noexcept
{
    // Scaling comes first so that it leaves the added signal alone: a share of 0.85 adds 0.15 of
    // other.
    target.multiplyBy (targetShare);
    target.addProductOf (other, 1.0f - targetShare);
}
