#include "processor/StateTree.h"

using namespace StateIds;

juce::ValueTree makeVersionedTree (const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    tree.setProperty (version, 1, nullptr);
    return tree;
}

namespace
{
template <typename... Properties>
juce::ValueTree makeLeaf (const juce::Identifier& type, Properties&&... properties)
{
    auto tree = makeVersionedTree (type);
    (tree.setProperty (properties.first, properties.second, nullptr), ...);
    return tree;
}

std::pair<juce::Identifier, juce::var> property (const juce::Identifier& name, juce::var value)
{
    return { name, std::move (value) };
}

juce::ValueTree buildFloatParameterTree (const juce::Identifier& type, const juce::Identifier& name, const juce::AudioParameterFloat* parameter)
{
    const double value = parameter != nullptr ? static_cast<double> (parameter->get()) : 0.0;
    return makeLeaf (type, property (name, value));
}

void applyFloatParameterTree (const juce::ValueTree& tree, const juce::Identifier& type, const juce::Identifier& name,
                              float valueWhenNotFinite, juce::AudioParameterFloat* parameter)
{
    if (! tree.isValid() || tree.getType() != type || ! tree.hasProperty (version) || parameter == nullptr)
        return;

    auto value = static_cast<float> (static_cast<double> (tree.getProperty (name, 0.0)));
    if (! std::isfinite (value))
        value = valueWhenNotFinite;

    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (value - range.start) / (range.end - range.start)));
}
} // namespace

juce::ValueTree makeReverbTree (const Model::Reverb& m)
{
    return makeLeaf (ReverbTree, property (UseReverb, m.UseReverb), property (ReverbType, m.ReverbType));
}

juce::ValueTree makeProcessingEffectsTree (const Model::ProcessingEffects& m)
{
    return makeLeaf (ProcessingEffectsTree, property (disableGainReduction, m.disableGainReduction), property (disableLimiter, m.disableLimiter));
}

juce::ValueTree makePresetTree (const Model::Preset& m)
{
    return makeLeaf (PresetTree, property (isPresetDirty, m.isPresetDirty), property (presetName, m.presetName));
}

juce::ValueTree makePlaybackModeTree (const Model::PlaybackMode& m)
{
    return makeLeaf (PlaybackModeTree, property (playbackMode, m.playbackMode));
}

juce::ValueTree makeReverseTree (const Model::Reverse& m)
{
    return makeLeaf (ReverseTree, property (isReversed, m.isReversed));
}

juce::ValueTree makeChopTree (const Model::Chop& m)
{
    return makeLeaf (ChopTree, property (chopLengthId, m.chopLengthId), property (chopSmoothMs, static_cast<double> (m.chopSmoothMs)));
}

juce::ValueTree makeSpindownEngineTree (const Model::SpindownEngine& m)
{
    return makeLeaf (SpindownEngineTree, property (spindownEngine, m.spindownEngine));
}

juce::ValueTree buildSpeedTree (const juce::AudioParameterFloat* speed) { return buildFloatParameterTree (SpeedTree, speedSemitone, speed); }
juce::ValueTree buildPitchTree (const juce::AudioParameterFloat* pitch) { return buildFloatParameterTree (PitchTree, pitchSemitone, pitch); }
juce::ValueTree buildStretchTree (const juce::AudioParameterFloat* stretch) { return buildFloatParameterTree (StretchTree, stretchFactor, stretch); }

juce::ValueTree buildSpindownTree (const juce::AudioParameterBool* spindown)
{
    const bool spinning = spindown != nullptr && static_cast<const juce::AudioProcessorParameter*> (spindown)->getValue() >= 0.5f;
    return makeLeaf (SpindownTree, property (isSpinningDown, spinning));
}

void applySpeedTree (const juce::ValueTree& tree, juce::AudioParameterFloat* speed) { applyFloatParameterTree (tree, SpeedTree, speedSemitone, 0.0f, speed); }
void applyPitchTree (const juce::ValueTree& tree, juce::AudioParameterFloat* pitch) { applyFloatParameterTree (tree, PitchTree, pitchSemitone, 0.0f, pitch); }
void applyStretchTree (const juce::ValueTree& tree, juce::AudioParameterFloat* stretch) { applyFloatParameterTree (tree, StretchTree, stretchFactor, 1.0f, stretch); }

void applySpindownTree (const juce::ValueTree& tree, juce::AudioParameterBool* spindown)
{
    if (! tree.isValid() || tree.getType() != SpindownTree || ! tree.hasProperty (version) || spindown == nullptr)
        return;
    spindown->setValueNotifyingHost (static_cast<bool> (tree.getProperty (isSpinningDown, false)) ? 1.0f : 0.0f);
}
