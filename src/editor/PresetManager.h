#pragma once

#include "editor/FactoryPresets.h"

#include <juce_data_structures/juce_data_structures.h>

// The preset folders and files. A preset is a "PLUGINSTATE" state tree stored as XML under a
// name; user presets and the factory presets live in two sibling folders below one base folder
// shared by every user of the machine. Nothing is cached: every call reads the folders afresh.
// Message thread only.
class PresetManager
{
public:
    // Selects a folder by number; any number other than defaultPresets means the user folder.
    enum Folder : int
    {
        userPresets = 0,
        defaultPresets = 1
    };

    // Creates the three folders where missing; a failure shows up later as a failed save.
    PresetManager();

    // The name as a file stem that stays directly inside a preset folder and within the file
    // system's limits: white space trimmed; the characters < > : " / \ | ? * and control
    // characters removed; leading "~" and "." removed (they would name a path outside the
    // folder or a hidden file); at most maxNameCharacters characters and maxNameBytes UTF-8
    // bytes. Empty when nothing usable remains. Cleaning a cleaned name changes nothing.
    static juce::String cleanPresetName (const juce::String& name);

    // The file of the named preset in a folder, or juce::File() for a name that cleans to
    // nothing.
    juce::File getPresetFile (const juce::String& name, int folder) const;

    // A name for a new user preset that replaces no stored one: the cleaned name itself when
    // its file is free, else the name with " 2", " 3"... (the name shortened where the
    // number would not fit). Taken is decided by the file a name maps to, not by the listed
    // names, so names that clean or case-fold to a stored preset's file, or a folder of that
    // name, never replace it.
    juce::String freeUserPresetName (const juce::String& cleanedName) const;

    // The file a load by name reads: the user preset of that name when there is one, else the
    // factory preset's file.
    juce::File findPresetFile (const juce::String& name) const;

    // The names of the presets in a folder that getPresetFile finds again (regular files with
    // the preset extension, not recursive), sorted by character code.
    juce::StringArray getPresetNames (int folder) const;

    // Writes the tree as the named preset, replacing an earlier one. The new file is written
    // beside the old one and renamed over it, so a failed write leaves the old file whole.
    // Returns an empty text on success, else what went wrong.
    juce::String savePreset (const juce::String& name, const juce::ValueTree& state, int folder) const;

    // The version stamp on the root element of a preset file's document, whatever that root
    // is; empty for a file that does not read as a document or carries no stamp.
    static juce::String readPluginVersion (const juce::File& file);

    // Keeps "Default Presets" matched to the running version: writes each factory preset
    // whose file is missing, not loadable or stamped with an older or unreadable version, and
    // deletes the stamped files there that are no longer factory presets, loadable or not.
    // Unstamped files are left alone, and so are files stamped by a newer version (an older
    // build run after a newer one leaves the newer one's presets as they are).
    void refreshFactoryPresets (const std::vector<FactoryPreset>& factoryPresets) const;

    // Whether the stamp names a later version than `running`: both dotted whole numbers
    // ("3.0.10" is later than "3.0.9", "3.1" than "3.0.5"). A stamp of any other form is
    // never later.
    static bool isNewerVersion (const juce::String& stamp, const juce::String& running);

    static constexpr int maxNameCharacters = 100;
    // The framework writes a file as "<stem>_temp<8 hex digits><extension>" before renaming
    // it; with this stem that name still fits the 255 bytes most file systems allow.
    static constexpr size_t maxNameBytes = 200;

    inline static const juce::Identifier pluginVersionProperty { "pluginVersion" };

    const juce::File baseFolder;
    const juce::File userPresetsFolder;
    const juce::File defaultPresetsFolder;
    const juce::String extension;

private:
    const juce::File& folderFor (int folder) const noexcept;
    juce::Array<juce::File> getPresetFiles (int folder) const;
    juce::String presetNameOf (const juce::File& presetFile) const;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

// Takes from an "InternalState" tree the leaves that belong to the material being played rather
// than to a preset (its original key and tempo), so that loading the preset keeps them.
void removeMaterialLeaves (juce::ValueTree internalState);

// Reads a preset file that may come from anywhere: only a regular file (links followed) whose
// contents PresetDocument::readTree accepts. Anything else gives an invalid tree, promptly.
juce::ValueTree readPresetTree (const juce::File& file);
