/*
 * Drives SettingsManager and ScalingManager against a real file below a temporary home folder, and
 * checks the outcome both through a manager and by parsing the XML on disk. Constructing a manager
 * creates the file when it is absent, so tests delete or overwrite it at a chosen moment to fix
 * what the next step finds. The environment has to be in place before a manager is constructed,
 * because construction already writes to the folder it selects. A second manager on the same file
 * serves to show that a value was stored and not merely remembered.
 */
#include "ServicesTestSupport.h"

#include "HiddenTextStore.h"
#include "platform/UserFolders.h"
#include "resources/ProductName.h"
#include "services/HiddenText.h"
#include "services/ScalingManager.h"
#include "support/ScopedWatchdog.h"

#include <gtest/gtest.h>

namespace
{
using ServicesTestSupport::ScopedEnvironmentVariable;

// Every test runs with an empty home folder of its own and no XDG override.
class SettingsTest : public testing::Test
{
protected:
    // Takes the config folder as a parameter so that the XDG cases can ask for the same path below
    // another root. The suffix is applied with withFileExtension, which would replace anything
    // after a last dot in the product name rather than append to it.
    juce::File settingsFileBelow (const juce::File& configFolder) const
    {
        return configFolder.getChildFile (HiddenText::decode (HiddenTextStore::settingsFolderName))
            .getChildFile (productName)
            .withFileExtension (HiddenText::decode (HiddenTextStore::settingsFileSuffix));
    }

    juce::File settingsFile() const { return settingsFileBelow (home.folder.getChildFile (".config")); }

    // Null when the file is missing or is not well-formed XML, so callers assert on the pointer
    // before they look inside.
    std::unique_ptr<juce::XmlElement> parsedSettingsFile() const { return juce::parseXML (settingsFile()); }

    // Must stay declared before the two variables: members are initialised in this order, and HOME
    // takes its value from the folder's path.
    ServicesTestSupport::TemporaryFolder home;
    ScopedEnvironmentVariable homeVariable { "HOME", home.folder.getFullPathName().toStdString() };
    ScopedEnvironmentVariable noXdgConfig { "XDG_CONFIG_HOME", std::nullopt };
};

TEST_F (SettingsTest, FirstManagerCreatesTheFileWithARandomInstanceIdentifierOnly)
{
    ASSERT_FALSE (settingsFile().exists());

    const SettingsManager first;
    const auto xml = parsedSettingsFile();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), HiddenText::instanceIdKey());

    const auto id = first.getValue (HiddenText::instanceIdKey());
    // The round trip through Uuid only gives the same text back if the identifier is stored in
    // exactly the dashed form that JUCE prints.
    EXPECT_EQ (juce::Uuid (id).toDashedString(), id);
    EXPECT_FALSE (juce::Uuid (id).isNull());
    // The dashed form groups its digits 8-4-4-4-12, so the version digit opening the third group
    // is at index 8 + 1 + 4 + 1 = 14.
    EXPECT_EQ (id[14], '4') << "a random (version 4) identifier";
    EXPECT_EQ (first.getValue ("absent"), "");

    const SettingsManager second;
    EXPECT_EQ (second.getValue (HiddenText::instanceIdKey()), id) << "an existing file is kept";

    settingsFile().deleteFile();
    const SettingsManager afterReinstall;
    EXPECT_NE (afterReinstall.getValue (HiddenText::instanceIdKey()), id);
}

TEST_F (SettingsTest, FileLivesInTheXdgConfigFolder)
{
    struct Case { const char* label; std::optional<std::string> xdgConfigHome; juce::File expectedConfigFolder; };
    const auto custom = home.folder.getChildFile ("custom-config");
    const Case cases[] = { { "unset", std::nullopt, home.folder.getChildFile (".config") },
                           { "empty", std::string(), home.folder.getChildFile (".config") },
                           { "relative, hence ignored", std::string ("relative/config"), home.folder.getChildFile (".config") },
                           { "absolute", custom.getFullPathName().toStdString(), custom } };

    for (const auto& c : cases)
    {
        // Overrides the fixture's unset variable for one pass, and comes before the manager so
        // that its constructor sees this case's value.
        const ScopedEnvironmentVariable xdg ("XDG_CONFIG_HOME", c.xdgConfigHome);
        const auto expected = settingsFileBelow (c.expectedConfigFolder);
        // Three of the cases expect the same path, so a file left by the pass before would satisfy
        // the check without the manager creating anything.
        expected.deleteFile();

        const SettingsManager settings;
        EXPECT_TRUE (expected.existsAsFile()) << c.label;
    }
}

TEST_F (SettingsTest, TwoManagersSeeEachOthersWrites)
{
    // Both managers exist before the first write, so neither can pass by having loaded the other's
    // value when it was constructed.
    const SettingsManager a;
    const SettingsManager b;

    a.setValue ("first", "one");
    EXPECT_EQ (b.getValue ("first"), "one");

    b.setValue ("second", "two");
    // Still finding "first" after the write from b shows that b added to what a had stored instead
    // of replacing the file with its own entries alone.
    EXPECT_EQ (a.getValue ("first"), "one");
    EXPECT_EQ (a.getValue ("second"), "two");
    EXPECT_EQ (a.getValue ("First"), "") << "keys match case-sensitively";
}

TEST_F (SettingsTest, GarbageFileReadsAsEmptyAndTheNextWriteLeavesAValidFile)
{
    const SettingsManager settings;
    // The file is spoiled after construction, so the empty identifier read next shows that the
    // manager goes by the file's present content and not by the identifier it created.
    ASSERT_TRUE (settingsFile().replaceWithText ("\x01 this is <not a settings file"));

    EXPECT_EQ (settings.getValue (HiddenText::instanceIdKey()), "");

    settings.setValue (HiddenText::scaleKey(), "1.5");
    const auto xml = parsedSettingsFile();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    // One child means that the write started from an empty set: the earlier identifier is not
    // brought back alongside the scale.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), HiddenText::scaleKey());
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("val"), "1.5");
}

// Files that the framework's reader never returned from (every instance would hang when it is
// created), read past the end of, took without checking that they are text, or whose value
// crashed the framework's writer.
TEST_F (SettingsTest, FilesThatStalledOrOverranTheFrameworksReaderReadAsEmptyAndAreReplaced)
{
    // The byte F4 opens a four-byte UTF-8 sequence, but no continuation bytes follow it: in the
    // second text the data ends there, in the third a quote comes next.
    const std::string files[] = { "<PROPERTIES><?x?>b</PROPERTIES>", "<PROPERTIES>x\xf4",
                                  "<PROPERTIES><VALUE name=\"k\" val=\"\xf4\"/></PROPERTIES>",
                                  // Its writer, asked for the value on one line, reads through a null pointer.
                                  "<PROPERTIES><VALUE name=\"k\"><x>t<y><z/></y></x></VALUE></PROPERTIES>" };

    const ScopedWatchdog watchdog ("reading settings files that stalled the framework's reader");
    for (const auto& file : files)
    {
        // On the first pass no manager has run yet, so the folder is missing and the write would
        // fail; on later passes creating it again succeeds and changes nothing.
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        // Written as raw bytes because the invalid sequences have to reach the disk unaltered,
        // without passing through a string type.
        ASSERT_TRUE (settingsFile().replaceWithData (file.data(), file.size()));

        const SettingsManager settings;
        EXPECT_EQ (settings.getValue ("k"), "") << file;

        settings.setValue ("k", "v");
        EXPECT_EQ (settings.getValue ("k"), "v") << file;
        const auto xml = parsedSettingsFile();
        ASSERT_NE (xml, nullptr) << file;
        EXPECT_EQ (xml->getNumChildElements(), 1) << file;
    }
}

TEST_F (SettingsTest, WriteWithAnEmptyKeyStoresNothingButStillWritesTheFile)
{
    const SettingsManager settings;
    // Removes the file that the constructor made, so that the one parsed below can only come from
    // the write with the empty key.
    ASSERT_TRUE (settingsFile().deleteFile());

    settings.setValue ({}, "ignored");

    const auto xml = parsedSettingsFile();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 0);
}

TEST_F (SettingsTest, SavedScaleSnapsToOneOrOneAndAHalf)
{
    // A saved value 0.0009 away from 1.5 still counts as 1.5, while 1.502, which is 0.002 away,
    // falls back to 1.0, as do larger, infinite and unreadable values. Loading leaves existing
    // text as it was: "1.5009" gives a scale of 1.5 but stays "1.5009" in the file.
    struct Case { std::optional<juce::String> saved; float expectedScale; juce::String expectedSavedAfterwards; };
    const Case cases[] = { { std::nullopt, 1.0f, "1" }, // nothing saved yet: 1.0 is saved
                           { "1", 1.0f, "1" },
                           { "1.0004", 1.0f, "1.0004" },
                           { "1.5", 1.5f, "1.5" },
                           { "1.5009", 1.5f, "1.5009" },
                           { "1.4991", 1.5f, "1.4991" },
                           { "1.502", 1.0f, "1.502" },
                           { "2", 1.0f, "2" },
                           { "inf", 1.0f, "inf" },
                           { "not a number", 1.0f, "not a number" } };

    for (const auto& c : cases)
    {
        settingsFile().deleteFile();
        // Constructed before the value is saved, since the test writes through this object's own
        // settings; the explicit load below then picks the value up.
        ScalingManager scaling;
        if (c.saved.has_value())
            scaling.settings.setValue (HiddenText::scaleKey(), *c.saved);

        scaling.loadSavedScale();

        const auto label = c.saved.value_or ("(nothing)");
        // Compared exactly, because the scale has to be the snapped value itself and not the
        // nearby number that was saved.
        EXPECT_EQ (scaling.scale, c.expectedScale) << label;
        EXPECT_EQ (scaling.appliedScale, c.expectedScale) << label;
        EXPECT_EQ (scaling.settings.getValue (HiddenText::scaleKey()), c.expectedSavedAfterwards) << label;
    }
}

TEST_F (SettingsTest, SetScaleSavesAtOnceAndAppliesWithoutCheckingTheDisplay)
{
    ScalingManager scaling;

    scaling.setScale (1.5f);
    EXPECT_EQ (scaling.scale, 1.5f);
    EXPECT_EQ (scaling.appliedScale, 1.5f);
    // A fresh manager reads the file without any further call on the scaling object, so the value
    // must already have been written by setScale.
    EXPECT_EQ (SettingsManager().getValue (HiddenText::scaleKey()), "1.5");

    scaling.setScale (1.0f);
    EXPECT_EQ (scaling.appliedScale, 1.0f);
    EXPECT_EQ (SettingsManager().getValue (HiddenText::scaleKey()), "1");
}
} // namespace
