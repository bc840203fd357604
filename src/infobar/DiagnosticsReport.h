#pragma once

#include <juce_core/juce_core.h>

class PluginProcessor;

// A plain-text snapshot of the build, the host, the machine, the processor's settings and the
// playback engine's state, for pasting into a support request. It only reads: every field is
// one atomic load, so a report taken during playback may mix values of neighbouring blocks.
// Message thread only (it reads the per-user settings file).
juce::String buildDebugInfo (const PluginProcessor& processor);
