#pragma once

#include "engine/output/ReverbUnit.h"
#include "engine/output/RoomReverb.h"

// Reverberates a copy of the block, keeps only the copy's 100 Hz .. 6 kHz band, and blends the
// copy back under the dry block.
class ParallelReverbUnit final : public ReverbUnit
{
public:
    static constexpr float highPassHz = 100.0f;
    static constexpr float lowPassHz = 6000.0f;

    void prepare (double sampleRate, int channels, int blockSize) override;
    void reset() noexcept override;
    void process (const juce::dsp::AudioBlock<float>& block) noexcept override;

private:
    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    RoomReverb room;
    Filter highPass;
    Filter lowPass;
};
