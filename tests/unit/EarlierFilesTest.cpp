// Files that the plug-in wrote before its readers were replaced (tests/data/main-*): a host
// session, a user preset and the settings file, each with a name or value full of characters
// that need escaping. They must read as the framework's own reader reads them, and writing them
// again must give the same bytes.
#include "PresetTestSupport.h"
#include "render/HostParameterAccess.h"
#include "editor/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "processor/StateCodec.h"
#include "processor/StateIds.h"
#include "services/HiddenText.h"
#include "services/SettingsManager.h"

#include <gtest/gtest.h>

namespace
{
// Resolving against the source directory keeps the tests independent of the folder they are
// started from.
juce::File dataFile (const char* name)
{
    return juce::File (LOWTIDE_SOURCE_DIR).getChildFile ("tests/data").getChildFile (name);
}

// A failed read is recorded as a test failure but does not stop the test, so the caller may go on
// with an empty block.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

// The literal is split after \xb1 because a hex escape swallows every hex digit that follows it,
// and the "a" of "ana" would count as one.
const juce::String presetName = juce::String::fromUTF8 ("Ma\xc3\xb1" "ana \"&<>\" 'take' \xe2\x99\xab");

TEST (EarlierFiles, AHostSessionRestoresEveryValueAndSavesTheSameBytes)
{
    const auto chunk = bytesOf (dataFile ("main-host-state.bin"));
    // The framework's reader gives null for a chunk it does not recognise, so the assertion has to
    // come before the pointer is dereferenced.
    const auto framework = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
    ASSERT_NE (framework, nullptr);
    EXPECT_TRUE (StateCodec::decode (chunk.getData(), chunk.getSize()).isEquivalentTo (juce::ValueTree::fromXml (*framework)));

    PluginProcessor p;
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_FLOAT_EQ (render::floatParameter (p, HostParameter::speed)->get(), -7.25f);
    EXPECT_FLOAT_EQ (render::floatParameter (p, HostParameter::pitch)->get(), 5.5f);
    EXPECT_FLOAT_EQ (render::floatParameter (p, HostParameter::stretch)->get(), 0.75f);
    EXPECT_TRUE (render::toggleParameter (p, HostParameter::spindown)->get());
    EXPECT_EQ (p.state().ReverbType.load(), 2);
    EXPECT_EQ (p.state().originalKey.load(), 9);
    EXPECT_FLOAT_EQ (p.state().originalTempo.load(), 101.5f);
    EXPECT_EQ (p.state().presetName.load(), presetName);
    EXPECT_EQ (p.state().playbackMode.load(), 4);
    EXPECT_EQ (p.state().chopLengthId.load(), 2);
    EXPECT_FLOAT_EQ (p.state().chopSmoothMs.load(), 40.0f);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    // Comparing whole blocks covers what the value checks cannot see, such as attribute order and
    // the way characters are escaped.
    EXPECT_EQ (saved, chunk);
}

TEST (EarlierFiles, AUserPresetReadsAsTheFrameworkReadsItAndIsWrittenAgainAlike)
{
    // Declared first, so it exists before the manager is built and outlives it.
    const PresetTestSupport::ScopedPresetHome home;
    const PresetManager presets;
    const auto original = dataFile ("main-user-preset.ltpreset");
    const auto file = presets.getPresetFile ("Shared take", PresetManager::userPresets);
    ASSERT_TRUE (original.copyFileTo (file));

    // The reference tree comes from the original data file, while the tested reader gets the copy
    // in the preset home.
    const auto framework = juce::parseXML (original);
    ASSERT_NE (framework, nullptr);
    const auto tree = readPresetTree (file);
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.isEquivalentTo (juce::ValueTree::fromXml (*framework)));
    EXPECT_EQ (tree.getChildWithName (StateIds::InternalState).getChildWithName ("PresetTree")["presetName"].toString(), presetName);

    // An empty string means that the save reported no error. It targets the same name and kind, so
    // the copy read above is the file being written.
    ASSERT_EQ (presets.savePreset ("Shared take", tree, PresetManager::userPresets), "");
    EXPECT_EQ (bytesOf (file), bytesOf (original));
}

TEST (EarlierFiles, TheSettingsFileKeepsEveryValueAndAWriteOfTheSameValueKeepsItsBytes)
{
    const PresetTestSupport::ScopedPresetHome home;
    const SettingsManager created; // only to learn where the file lives
    // The recursive search avoids spelling out the subfolder and file name, but it relies on the
    // manager above having left a file there.
    const auto file = home.home.folder.getChildFile ("config").findChildFiles (juce::File::findFiles, true)[0];
    const auto original = dataFile ("main-settings.xml");
    ASSERT_TRUE (original.copyFileTo (file));

    // This second manager is built after the data file has been copied in, and it is the one
    // queried. The first one predates the copy.
    const SettingsManager settings;
    EXPECT_EQ (settings.getValue (HiddenText::instanceIdKey()), "2b7f734f-84c1-4d51-8516-e52c572cf761");
    EXPECT_EQ (settings.getValue (HiddenText::scaleKey()), "1.5");
    EXPECT_EQ (settings.getValue ("note"), juce::String::fromUTF8 ("a&b<c>\"d\" 'e'\tf\ng \xc3\xa9"));
    EXPECT_EQ (settings.getValue ("fragment"), "<x a=\"1\"><y/></x>") << "an element value reads as one line of XML";

    // The value equals the one just read, so the file must come out byte for byte the same,
    // including the escaped note and the nested fragment.
    settings.setValue (HiddenText::scaleKey(), "1.5");
    EXPECT_EQ (bytesOf (file), bytesOf (original));
}
} // namespace
