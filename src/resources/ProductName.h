#pragma once

#include <juce_core/juce_core.h>

// The plug-in's name as hosts and the editor show it. It comes from the build configuration,
// the same definition the plug-in wrappers register.
inline const juce::String productName { JucePlugin_Name };
