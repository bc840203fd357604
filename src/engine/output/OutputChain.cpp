#include "engine/output/OutputChain.h"

#include "engine/output/NonFiniteGuard.h"

void OutputChain::prepare (double sampleRate, int channels, int maxBlockSize)
{
    const auto formatChanged = sampleRate != preparedSampleRate || channels != preparedChannels;

    if (formatChanged)
        limiterBank.rebuild (sampleRate, channels);

    if (formatChanged || maxBlockSize != preparedBlockSize)
        reverbStage.prepare (sampleRate, channels, maxBlockSize);

    preparedSampleRate = sampleRate;
    preparedChannels = channels;
    preparedBlockSize = maxBlockSize;
}

void OutputChain::process (juce::AudioBuffer<float>& buffer, bool useReverb, int reverbType, bool limiterEnabled) noexcept
{
    const juce::dsp::AudioBlock<float> block (buffer);

    // One bad sample would otherwise ring on in the reverb tails and hold the limiter's
    // gain down; silence this block and start every state afresh.
    if (containsNonFinite (block))
    {
        block.clear();
        reverbStage.resetUnits();
        resetLimiterChannels (limiterBank.channels());
    }

    reverbStage.process (block, useReverb, reverbType);

    if (limiterEnabled)
        limiterBank.process (block);
}

void OutputChain::resetLimiter() noexcept
{
    resetLimiterChannels (limiterBank.channels());
}
