#pragma once

#include "ServicesTestSupport.h"
#include "support/ScopedWatchdog.h"
#include "editor/PresetManager.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Helpers shared by the preset tests: a preset base folder of the test's own, hostile files of
// every kind a folder may hold, and a watchdog that turns a hang into a failure.
namespace PresetTestSupport
{
// Points the shared data folder (and the settings a processor writes) at an empty temporary
// folder for the life of the object.
struct ScopedPresetHome
{
    ServicesTestSupport::TemporaryFolder home;
    ServicesTestSupport::ScopedEnvironmentVariable data { "XDG_DATA_HOME", home.folder.getFullPathName().toStdString() };
    ServicesTestSupport::ScopedEnvironmentVariable config { "XDG_CONFIG_HOME", home.folder.getChildFile ("config").getFullPathName().toStdString() };

    juce::File base() const { return home.folder.getChildFile ("QuennelAudioShared/Lowtide Presets"); }
    juce::File userFolder() const { return base().getChildFile ("User Presets"); }
    juce::File defaultFolder() const { return base().getChildFile ("Default Presets"); }
};

using ::ScopedWatchdog;

// A file directly in the folder under exactly this name; getChildFile would resolve a name that
// starts with "~" below the home folder.
inline juce::File fileIn (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}

// Counts every notice the host gets that the processor's state changed.
struct HostDisplayCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++updates; }
    int updates = 0;
};

// A model leaf of a state tree, found by the type name that preset files carry.
inline juce::ValueTree internalLeaf (const juce::ValueTree& state, const char* type)
{
    return state.getChildWithName ("InternalState").getChildWithName (type);
}

inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())) << file.getFullPathName();
}

// A minimal readable preset, optionally stamped with a version.
inline std::string presetText (const juce::String& stamp = {})
{
    const auto stampAttribute = stamp.isEmpty() ? juce::String() : " pluginVersion=\"" + stamp + "\"";
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PLUGINSTATE version=\"1\"" + stampAttribute
            + "><ParameterState version=\"1\"/><InternalState version=\"1\"/></PLUGINSTATE>")
        .toStdString();
}

// The kinds of file that must never hang or exhaust a reader. Each call makes one at the
// given path.
enum class Hostile
{
    fifo,
    linkToDevZero,
    sparse300MB,
    deepNesting,
    externalDocumentType,
    brokenXml,
    invalidUtf8,
    folder,
};

inline const char* describe (Hostile kind)
{
    switch (kind)
    {
        case Hostile::fifo: return "FIFO";
        case Hostile::linkToDevZero: return "link to /dev/zero";
        case Hostile::sparse300MB: return "300 MB sparse file";
        case Hostile::deepNesting: return "60000 nested elements";
        case Hostile::externalDocumentType: return "DOCTYPE naming a FIFO";
        case Hostile::brokenXml: return "broken XML";
        case Hostile::invalidUtf8: return "invalid UTF-8";
        case Hostile::folder: return "folder";
    }
    return "?";
}

inline void makeHostile (Hostile kind, const juce::File& file)
{
    const auto path = file.getFullPathName();
    file.getParentDirectory().createDirectory();
    switch (kind)
    {
        case Hostile::fifo:
            ASSERT_EQ (::mkfifo (path.toRawUTF8(), 0600), 0);
            break;
        case Hostile::linkToDevZero:
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
            break;
        case Hostile::sparse300MB:
            writeBytes (file, presetText ("1.0.0"));
            ASSERT_EQ (::truncate (path.toRawUTF8(), 300 * 1024 * 1024), 0);
            break;
        case Hostile::deepNesting:
        {
            // Unclosed, so the file stays small enough to be read and the parser alone would
            // have to reject it, after recursing once per level.
            std::string text = "<PLUGINSTATE pluginVersion=\"1.0.0\">";
            for (int level = 0; level < 60000; ++level)
                text += "<a>";
            writeBytes (file, text);
            break;
        }
        case Hostile::externalDocumentType:
        {
            const auto fifo = file.getSiblingFile (file.getFileNameWithoutExtension() + "-target");
            ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
            auto text = presetText ("1.0.0");
            text.insert (text.find ("<PLUGINSTATE"), "<!DOCTYPE r SYSTEM \"" + fifo.getFullPathName().toStdString() + "\">\n");
            writeBytes (file, text);
            break;
        }
        case Hostile::brokenXml:
            writeBytes (file, "<PLUGINSTATE pluginVersion=\"1.0.0\"><ParameterState");
            break;
        case Hostile::invalidUtf8:
        {
            auto text = presetText ("1.0.0");
            text.insert (text.find ("ParameterState") - 1, "<a b=\"\xff\xfe\"/>");
            writeBytes (file, text);
            break;
        }
        case Hostile::folder:
            ASSERT_TRUE (file.createDirectory().wasOk());
            break;
    }
}

inline const Hostile allHostileKinds[] = { Hostile::fifo, Hostile::linkToDevZero, Hostile::sparse300MB, Hostile::deepNesting,
                                           Hostile::externalDocumentType, Hostile::brokenXml, Hostile::invalidUtf8, Hostile::folder };
} // namespace PresetTestSupport
