// The editor's preset actions: listing, loading and saving preset files.
#include "editor/PluginProcessorEditor.h"

#include "editor/PresetLoader.h"

juce::StringArray PluginProcessorEditor::presetNames (int folder) const
{
    return presetManager->getPresetNames (folder);
}

void PluginProcessorEditor::loadPreset (const juce::String& name)
{
    loadPresetFile (presetManager->findPresetFile (name));
}

void PluginProcessorEditor::loadPreset (const juce::String& name, int folder)
{
    loadPresetFile (presetManager->getPresetFile (name, folder));
}

void PluginProcessorEditor::loadPresetFile (const juce::File& file)
{
    applyPresetFile (file, pluginProcessor, undoManager);
}

void PluginProcessorEditor::saveUserPreset (const juce::String& typedName)
{
    if (presetManager == nullptr)
        return;
    // Cleaning comes first and can leave nothing; the free name is then sought for the cleaned
    // text, the form that is really stored.
    const auto cleanedName = PresetManager::cleanPresetName (typedName);
    if (cleanedName.isEmpty())
        return;

    auto& p = pluginProcessor;
    const auto name = presetManager->freeUserPresetName (cleanedName);
    // Name and mark are copied before they change, because the failure branch below needs both to
    // restore them.
    const auto previousName = p.state().presetName.load();
    const bool previousDirty = p.state().isPresetDirty.load();
    // The model takes the new name and a clear mark before the state tree is built, so the file is
    // written with them already in place.
    p.changeModel ([] (ModelValues& model) { model.isPresetDirty = false; });
    p.setPresetName (name);
    publishStateChange();

    auto state = p.createPluginStateTree();
    removeMaterialLeaves (state.getChildWithName (StateIds::InternalState));

    const auto error = presetManager->savePreset (name, state, PresetManager::userPresets);
    // An empty string means the write succeeded. On failure the restored values are published
    // again, since the host has already been told of the new ones, and the early return keeps the
    // undo history.
    if (error.isNotEmpty())
    {
        p.setPresetName (previousName);
        p.changeModel ([previousDirty] (ModelValues& model) { model.isPresetDirty = previousDirty; });
        publishStateChange();
        hintText = error;
        return;
    }

    undoManager.clearUndoHistory();
    p.countStateChange();
    p.countStateChange();
}
