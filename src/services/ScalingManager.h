#pragma once

#include "services/SettingsManager.h"

// The editor's scale factor: saved as 1.0 or 1.5 in the settings file, and the scale the
// editor is actually drawn at, which drops to 1.0 when the larger size does not fit the display.
class ScalingManager
{
public:
    ScalingManager() = default;

    // Saves the scale at once and uses it as both saved and applied scale. Whether the editor
    // fits at that scale is for the caller to check afterwards.
    void setScale (float newScale);

    // Reads the saved scale when the editor starts. Nothing saved yet: 1.0 is saved. A saved
    // text that is neither about 1.0 nor about 1.5 counts as 1.0 but is left as it is.
    void loadSavedScale();

    SettingsManager settings;
    float scale = 1.0f;
    float appliedScale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalingManager)
};
