#pragma once

#include <juce_data_structures/juce_data_structures.h>

class PluginProcessor;

// Restores a preset file as the processor's state, the way the editor loads presets: nothing
// while a spin-down runs; the spin-down itself, and whatever the preset leaves out, keep their
// state; a successful load empties the undo history, since its steps no longer describe the
// state, and counts one more state change. A file that is missing or not a readable preset
// changes nothing, not even the history. True when the preset was applied. Message thread only.
bool applyPresetFile (const juce::File& presetFile, PluginProcessor& processor, juce::UndoManager& undoManager);
