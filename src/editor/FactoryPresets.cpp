#include "editor/FactoryPresets.h"

#include "editor/PresetManager.h"
#include "processor/StateTree.h"

namespace
{
juce::ValueTree makeDefaultPresetState()
{
    // The default model as the field table declares it, without what belongs to the material.
    auto internal = makeInternalStateTree (ModelValues {}, PresetNameField::defaultValue);
    removeMaterialLeaves (internal);
    // The file has always listed the preset's own leaf last.
    internal.moveChild (internal.indexOf (internal.getChildWithName (PresetNameField::tree)), -1, nullptr);

    // The parameters a preset carries, at their defaults.
    auto parameters = makeVersionedTree (StateIds::ParameterState);
    for (const auto which : savedParameterOrder)
        if (const auto& info = parameterInfo (which); info.saving == ParameterSaving::sessionAndPresets)
            parameters.appendChild (buildParameterTree (which, info.range.defaultValue), nullptr);

    auto state = makeVersionedTree (StateIds::PLUGINSTATE);
    state.appendChild (internal, nullptr);
    state.appendChild (parameters, nullptr);
    return state;
}
} // namespace

std::vector<FactoryPreset> makeFactoryPresets()
{
    return { { "Default Preset", makeDefaultPresetState() } };
}
