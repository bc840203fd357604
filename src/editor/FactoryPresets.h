#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// A preset the plug-in ships and keeps written in "Default Presets" itself.
struct FactoryPreset
{
    juce::String name;
    juce::ValueTree state;
};

// The factory presets, without version stamp. "Default Preset" holds the parameters at their
// defaults and the default model, but no key, original tempo or spin-down, so loading it
// leaves those as they are.
std::vector<FactoryPreset> makeFactoryPresets();
