#include "engine/output/ReverbStage.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

void ReverbStage::prepare (double sampleRate, int channels, int maxBlockSize)
{
    for (auto* unit : std::initializer_list<ReverbUnit*> { &serial, &parallel })
    {
        unit->prepare (sampleRate, channels, maxBlockSize);
        unit->reset();
    }

    previousPathBuffer.setSize (channels, maxBlockSize);
    previousPathBuffer.clear();

    fadeLength = std::max (1, (int) std::nearbyint (0.1 * sampleRate));
    fadeRemaining = std::min (fadeRemaining, fadeLength);
}

void ReverbStage::resetUnits() noexcept
{
    serial.reset();
    parallel.reset();
}

void ReverbStage::process (const juce::dsp::AudioBlock<float>& block, bool useReverb, int reverbType) noexcept
{
    select (useReverb, reverbType);

    // A block larger than prepared would need the copy resized here; the fade ends instead.
    if (fadeRemaining > 0 && ! fits (block))
        fadeRemaining = 0;

    if (fadeRemaining > 0)
        crossfade (block);
    else
        run (current, block);
}

void ReverbStage::select (bool useReverb, int reverbType) noexcept
{
    const Setting newSetting { useReverb, reverbType };
    if (! hasSetting)
    {
        current = newSetting;
        hasSetting = true;
        return;
    }

    const auto changed = current.useReverb && newSetting.useReverb
                             ? current.reverbType != newSetting.reverbType
                             : current.useReverb != newSetting.useReverb;
    if (! changed)
    {
        current = newSetting;
        return;
    }

    // The newly selected room starts empty rather than with a tail from its last use.
    if (newSetting.useReverb)
        unitFor (newSetting.reverbType).reset();

    previous = current;
    current = newSetting;
    fadeRemaining = fadeLength;
}

void ReverbStage::run (Setting setting, const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (setting.useReverb)
        unitFor (setting.reverbType).process (block);
}

ReverbUnit& ReverbStage::unitFor (int reverbType) noexcept
{
    if (reverbType == serialType)
        return serial;

    return parallel;
}

bool ReverbStage::fits (const juce::dsp::AudioBlock<float>& block) const noexcept
{
    return block.getNumChannels() <= (size_t) previousPathBuffer.getNumChannels()
        && block.getNumSamples() <= (size_t) previousPathBuffer.getNumSamples();
}

void ReverbStage::crossfade (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = block.getNumChannels();
    const auto samples = block.getNumSamples();

    const auto previousPath = juce::dsp::AudioBlock<float> (previousPathBuffer)
                                  .getSubsetChannelBlock (0, channels)
                                  .getSubBlock (0, samples);
    previousPath.copyFrom (block);

    run (previous, previousPath);
    run (current, block);

    // As with the framework's gain ramps, the gains step evenly within each block: the new
    // path's from its share at the block's first fade sample towards its share at the last,
    // the old path's along the complement. Each block restarts the ramp at its own position.
    const auto fadeSamples = std::min ((int) samples, fadeRemaining);
    const auto startGain = (float) (fadeLength - fadeRemaining + 1) / (float) fadeLength;
    const auto endGain = (float) (fadeLength - fadeRemaining + fadeSamples) / (float) fadeLength;
    const auto step = fadeSamples > 0 ? (endGain - startGain) / (float) fadeSamples : 0.0f;

    for (size_t c = 0; c < channels; ++c)
    {
        auto* out = block.getChannelPointer (c);
        const auto* old = previousPath.getChannelPointer (c);
        auto newGain = startGain;
        auto oldGain = 1.0f - startGain;

        for (auto i = 0; i < fadeSamples; ++i)
        {
            out[i] = newGain * out[i] + oldGain * old[i];
            newGain += step;
            oldGain -= step;
        }
    }

    fadeRemaining -= fadeSamples;
}
