#pragma once

#include <juce_core/juce_core.h>

// The per-user settings file shared by every running instance of the plug-in. It keeps no
// state: each call opens the file, reads or writes one value and closes it again, so every
// instance sees what any other wrote last. Only the message thread uses it. The file may hold
// anything, so it is read by the hardened reader (SettingsFileFormat), never the framework's.
class SettingsManager
{
public:
    // Creates the settings file (with its folders) when there is none yet, holding a fresh
    // random instance identifier under HiddenText::instanceIdKey.
    SettingsManager();

    // The stored value, or an empty text when the key or the file is missing or unreadable.
    juce::String getValue (const juce::String& key) const;

    // Stores the value and writes the file before returning. An empty key stores nothing,
    // but the file is still written.
    void setValue (const juce::String& key, const juce::String& value) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsManager)
};
