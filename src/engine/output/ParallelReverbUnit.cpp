#include "engine/output/ParallelReverbUnit.h"

void ParallelReverbUnit::prepare (double sampleRate, int channels, int blockSize)
{
    room.prepare (sampleRate, channels, blockSize);

    // Coefficients before the filters are prepared: a filter sizes its state for the order of
    // its coefficients when prepared, so processing never has to resize it.
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    *highPass.state = *Coefficients::makeHighPass (sampleRate, highPassHz);
    *lowPass.state = *Coefficients::makeLowPass (sampleRate, lowPassHz);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
    highPass.prepare (spec);
    lowPass.prepare (spec);
}

void ParallelReverbUnit::reset() noexcept
{
    room.reset();
    highPass.reset();
    lowPass.reset();
}

void ParallelReverbUnit::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! room.accepts (block))
        return;

    auto wet = room.copyToScratch (block);
    room.reverberate (wet);

    const juce::dsp::ProcessContextReplacing<float> context (wet);
    highPass.process (context);
    lowPass.process (context);

    RoomReverb::blend (block, 1.0f - RoomReverb::wetShare, wet);
}
