#include "editor/PresetLoader.h"

#include "editor/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "processor/StateTree.h"

bool applyPresetFile (const juce::File& presetFile, PluginProcessor& processor, juce::UndoManager& undoManager)
{
    if (processor.spindownParameter->get())
        return false;

    auto state = readPresetTree (presetFile);
    if (! state.isValid())
        return false;

    // A preset never starts or stops a spin-down. The restore reads the first parameter
    // group, and every spin-down entry there goes, not only the first.
    auto parameters = state.getChildWithName (StateIds::ParameterState);
    for (auto spindown = parameters.getChildWithName (StateIds::SpindownTree); spindown.isValid();
         spindown = parameters.getChildWithName (StateIds::SpindownTree))
        parameters.removeChild (spindown, nullptr);

    processor.applyPluginState (state);
    undoManager.clearUndoHistory();
    processor.countStateChange();
    return true;
}
