#pragma once

#include "engine/output/ReverbUnit.h"
#include "engine/output/RoomReverb.h"

// Reverberates the block itself and blends it with its dry copy.
class SerialReverbUnit final : public ReverbUnit
{
public:
    void prepare (double sampleRate, int channels, int blockSize) override { room.prepare (sampleRate, channels, blockSize); }
    void reset() noexcept override { room.reset(); }
    void process (const juce::dsp::AudioBlock<float>& block) noexcept override;

private:
    RoomReverb room;
};
