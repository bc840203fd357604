#include "editor/PresetLoader.h"

#include "editor/PresetManager.h"
#include "platform/RegularFile.h"
#include "processor/PluginProcessor.h"
#include "processor/StateTree.h"

PresetLoader::PresetLoader (PluginProcessor& p, juce::UndoManager& undo)
    : processor (p), undoManager (undo)
{
}

bool PresetLoader::loadPreset (const PresetManager& presets, const juce::String& name)
{
    const auto userFile = presets.getPresetFile (name, PresetManager::userPresets);
    return loadPresetFile (RegularFile::exists (userFile) ? userFile : presets.getPresetFile (name, PresetManager::defaultPresets));
}

bool PresetLoader::loadPresetFile (const juce::File& file)
{
    if (processor.spindownParameter->get())
        return false;

    auto state = readPresetTree (file);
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
