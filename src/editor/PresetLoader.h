#pragma once

#include <juce_data_structures/juce_data_structures.h>

class PluginProcessor;
class PresetManager;

// Restores a preset file as the processor's state, the way the editor loads presets: nothing
// while a spin-down runs; the spin-down itself, and whatever the preset leaves out, keep their
// state; a successful load empties the undo history, since its steps no longer describe the
// state. A file that is missing or not a readable preset changes nothing, not even the
// history. Message thread only.
class PresetLoader
{
public:
    PresetLoader (PluginProcessor& processor, juce::UndoManager& undoManager);

    // The named preset from the user folder, or from "Default Presets" when the user folder
    // holds no such file. True when it was applied.
    bool loadPreset (const PresetManager& presets, const juce::String& name);

    bool loadPresetFile (const juce::File& file);

private:
    PluginProcessor& processor;
    juce::UndoManager& undoManager;
};
