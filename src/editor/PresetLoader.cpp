#include "editor/PresetLoader.h"

#include "editor/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "processor/StateTree.h"

bool applyPresetFile (const juce::File& presetFile, PluginProcessor& processor, juce::UndoManager& undoManager)
{
    if (processor.hostParameters().value (HostParameter::spindown) >= 0.5f)
        return false;

    auto state = readPresetTree (presetFile);
    if (! state.isValid())
        return false;

    // A preset never sets what stays with the session, such as a spin-down. The restore reads
    // the first parameter group, and every such entry there goes, not only the first.
    auto parameters = state.getChildWithName (StateIds::ParameterState);
    for (const auto& info : hostParameterTable)
    {
        if (info.saving != ParameterSaving::sessionOnly)
            continue;
        const juce::Identifier tree (info.tree);
        for (auto leaf = parameters.getChildWithName (tree); leaf.isValid(); leaf = parameters.getChildWithName (tree))
            parameters.removeChild (leaf, nullptr);
    }

    processor.applyPluginState (state);
    undoManager.clearUndoHistory();
    processor.countStateChange();
    return true;
}
