#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// "Screenshot 2026-12-15 1797292800.png": the local date and the whole seconds since 1970 of
// the given time (milliseconds since 1970).
juce::String screenshotFileName (juce::int64 timeMs);

// Saves the component as painted now, as a PNG named by screenshotFileName in the folder, at four
// times its desktop scale (never below its own size). A name already taken gets a free sibling
// name, so a second shot in the same second never writes into the first. Returns the file
// written, or juce::File() when the component is empty or the file could not be written whole
// (a partial file is removed).
juce::File saveScreenshot (juce::Component& component, const juce::File& folder, juce::int64 timeMs);
