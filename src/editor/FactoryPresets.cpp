#include "editor/FactoryPresets.h"

#include "editor/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "processor/StateTree.h"

namespace
{
// The builders read a parameter's current value; a detached twin at the default gives them
// the default without touching the processor's parameter or its host.
juce::ValueTree buildAtDefault (juce::ValueTree (*build) (const juce::AudioParameterFloat*), const juce::AudioParameterFloat& parameter)
{
    const juce::AudioParameterFloat atDefault (juce::ParameterID { parameter.getParameterID(), parameter.getVersionHint() },
                                               parameter.getName (1024),
                                               parameter.getNormalisableRange(),
                                               parameter.convertFrom0to1 (static_cast<const juce::AudioProcessorParameter&> (parameter).getDefaultValue()));
    return build (&atDefault);
}

juce::ValueTree makeDefaultPresetState (const PluginProcessor& processor)
{
    // The default model as the field table declares it, without what belongs to the material.
    auto internal = makeInternalStateTree (ModelValues {}, PresetNameField::defaultValue);
    removeMaterialLeaves (internal);
    // The file has always listed the preset's own leaf last.
    internal.moveChild (internal.indexOf (internal.getChildWithName (PresetNameField::tree)), -1, nullptr);

    auto parameters = makeVersionedTree (StateIds::ParameterState);
    parameters.appendChild (buildAtDefault (buildSpeedTree, *processor.speedParameter), nullptr);
    parameters.appendChild (buildAtDefault (buildPitchTree, *processor.pitchParameter), nullptr);
    parameters.appendChild (buildAtDefault (buildStretchTree, *processor.stretchParameter), nullptr);

    auto state = makeVersionedTree (StateIds::PLUGINSTATE);
    state.appendChild (internal, nullptr);
    state.appendChild (parameters, nullptr);
    return state;
}
} // namespace

std::vector<FactoryPreset> makeFactoryPresets (const PluginProcessor& processor)
{
    return { { "Default Preset", makeDefaultPresetState (processor) } };
}
