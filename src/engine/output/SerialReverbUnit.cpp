/*
 * Saves the dry signal before reverberating in place, then blends 0.15 wet with 0.85 dry.
 */
#include "engine/output/SerialReverbUnit.h"

void SerialReverbUnit::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! room.accepts (block))
        return;

    const auto dry = room.copyToScratch (block);
    room.reverberate (block);
    RoomReverb::blend (block, RoomReverb::wetShare, dry);
}
