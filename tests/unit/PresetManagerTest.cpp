/*
 * Exercises preset handling against real files: how names become file paths, what a save reports,
 * which files are listed, how version stamps are read and compared, and how factory presets are
 * refreshed. The fixtures first redirect the XDG folders to a temporary one, so tests neither see
 * nor touch presets of the account they run under. One fixture keeps a manager for the whole test;
 * the other builds a new one per simulated editor opening, so successive openings share only what
 * lies on disk. Expected files are mostly written and read directly rather than through the
 * manager, which keeps the checks independent of it.
 */
#include "PresetTestSupport.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "editor/FactoryPresets.h"
#include "editor/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "processor/StateTree.h"

#include <sys/stat.h>

namespace
{
using namespace PresetTestSupport;

class PresetManagerTest : public testing::Test
{
protected:
    // Must stay declared before the manager: members are built in order, and the manager picks its
    // base folder while XDG_DATA_HOME points at the temporary folder.
    ScopedPresetHome presetHome;
    PresetManager presets;
};

TEST_F (PresetManagerTest, CreatesItsFoldersBelowTheXdgDataFolder)
{
    // The fixture's paths are only composed, never created, so the folders found here come from
    // constructing the manager.
    EXPECT_TRUE (presetHome.userFolder().isDirectory());
    EXPECT_TRUE (presetHome.defaultFolder().isDirectory());
    EXPECT_EQ (presets.baseFolder, presetHome.base());
    EXPECT_EQ (presets.extension, ".ltpreset");
}

TEST_F (PresetManagerTest, NamesMapToFilesDirectlyInTheChosenFolder)
{
    // Two limits show in the long names: 100 characters and 200 bytes of UTF-8. With 99 one-byte
    // letters the four-byte emoji still fits (103 bytes), but after 99 two-byte letters it would
    // make 202 and is dropped whole rather than split. Cutting 99 letters plus " y" at 100
    // characters leaves a trailing space, which has to go as well.
    const struct
    {
        juce::String name;
        juce::String fileName; // empty: no file
    } cases[] = {
        { "  My:Set?  ", "MySet.ltpreset" },
        { "a/b\\c|d", "abcd.ltpreset" },
        { "* Bass", "Bass.ltpreset" },
        { "~root", "root.ltpreset" },
        { "~/../x", "x.ltpreset" },
        { "..hidden", "hidden.ltpreset" },
        { ". ~ .x", "x.ltpreset" },
        { "Tab\tName\n", "TabName.ltpreset" },
        { juce::String ("Del") + juce::String::charToString (0x7f) + "ete", "Delete.ltpreset" },
        { juce::String::repeatedString (juce::String::charToString (0xe9), 250), juce::String::repeatedString (juce::String::charToString (0xe9), 100) + ".ltpreset" },
        { juce::String::repeatedString ("x", 99) + juce::String::charToString (0x1F600), juce::String::repeatedString ("x", 99) + juce::String::charToString (0x1F600) + ".ltpreset" },
        { juce::String::repeatedString (juce::String::charToString (0xe9), 99) + juce::String::charToString (0x1F600), juce::String::repeatedString (juce::String::charToString (0xe9), 99) + ".ltpreset" },
        { juce::String::repeatedString ("x", 99) + " y", juce::String::repeatedString ("x", 99) + ".ltpreset" },
        { "", "" },
        { "   ", "" },
        { ".", "" },
        { "..", "" },
        { "<>:\"/\\|?*", "" },
        { "~", "" },
    };

    for (const auto& c : cases)
    {
        // Only index 1 selects the default folder; any other value, even one out of range such as
        // 7 or -1, falls back to the user folder.
        for (const int folder : { 0, 1, 7, -1 })
        {
            const auto file = presets.getPresetFile (c.name, folder);
            if (c.fileName.isEmpty())
            {
                // A name with nothing left after cleaning gives an empty File, never the folder
                // itself or a bare ".ltpreset".
                EXPECT_EQ (file, juce::File()) << c.name;
                continue;
            }
            const auto& expectedFolder = folder == 1 ? presetHome.defaultFolder() : presetHome.userFolder();
            EXPECT_EQ (file, expectedFolder.getChildFile (c.fileName)) << c.name << " in folder " << folder;
            EXPECT_EQ (file.getParentDirectory(), expectedFolder) << c.name;
            // The worst case is 100 two-byte characters: 200 bytes plus 9 for the extension is
            // 209, and 222 with the 13 reserved bytes.
            EXPECT_LE (file.getFileName().getNumBytesAsUTF8() + 5 + 8, 255u) << "room for the framework's temporary name";
        }
        // A second pass would shorten the name again if the cut to length came after the last
        // trim, and a name already cleaned would then lead to a different file.
        const auto cleaned = PresetManager::cleanPresetName (c.name);
        EXPECT_EQ (PresetManager::cleanPresetName (cleaned), cleaned) << "cleaning twice changes nothing: " << c.name;
    }
}

TEST_F (PresetManagerTest, SaveReportsEachFailureAndChangesNothingWhenItFails)
{
    const auto state = makeVersionedTree (StateIds::PLUGINSTATE);
    // The fixture's manager has already made the folders; they are removed so that the save itself
    // has to create them, or leave them absent.
    presetHome.base().deleteRecursively();

    EXPECT_EQ (presets.savePreset ("", state, 0), "Preset name is empty");
    EXPECT_EQ (presets.savePreset ("   ", state, 0), "Preset name is empty");
    EXPECT_EQ (presets.savePreset ("..", state, 0), "Preset name is empty");
    EXPECT_FALSE (presetHome.base().exists()) << "no folder created for a name that is rejected";

    // A plain file where the base folder belongs makes creating any folder below it fail.
    writeBytes (presetHome.base(), "in the way");
    EXPECT_EQ (presets.savePreset ("A", state, 0), "Cannot create preset folder: " + presetHome.userFolder().getFullPathName());
    presetHome.base().deleteFile();

    // An invalid tree has no XML form. The failure comes after the folder step, so the default
    // folder exists again although nothing was saved.
    EXPECT_EQ (presets.savePreset ("A", juce::ValueTree(), 1), "Could not convert ValueTree to XML");
    EXPECT_TRUE (presetHome.defaultFolder().isDirectory()) << "the folder comes before the tree";

    // A folder that bears the preset's own file name lets every step succeed up to the final
    // write.
    const auto blocker = presetHome.userFolder().getChildFile ("X.ltpreset");
    ASSERT_TRUE (blocker.createDirectory().wasOk());
    EXPECT_EQ (presets.savePreset ("X", state, 0), "Failed to write preset file: " + blocker.getFullPathName());
    EXPECT_TRUE (blocker.isDirectory()) << "an empty folder in the way is not replaced";
    // The one entry is the blocking folder; a leftover temporary file would make it two.
    EXPECT_EQ (presetHome.userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file left";
}

TEST_F (PresetManagerTest, SavedFileReadsBackAndASecondSaveReplacesIt)
{
    PluginProcessor processor;
    auto state = processor.createPluginStateTree();
    // Quotes, ampersand and angle brackets have to be escaped in an XML attribute, so a writer
    // that skipped this would break the file.
    internalLeaf (state, "PresetTree").setProperty ("presetName", "Quotes \" & <angles>", nullptr);

    ASSERT_EQ (presets.savePreset ("Mine", state, 0), "");
    const auto file = presetHome.userFolder().getChildFile ("Mine.ltpreset");
    // XML carries property values as text, so the expected tree makes the same trip through XML
    // before the comparison.
    EXPECT_TRUE (readPresetTree (file).isEquivalentTo (juce::ValueTree::fromXml (*state.createXml())));

    // ValueTree handles share their data; without a deep copy the edit would change the first
    // state too.
    auto changed = state.createCopy();
    internalLeaf (changed, "PlaybackModeTree").setProperty ("playbackMode", 5, nullptr);
    ASSERT_EQ (presets.savePreset ("Mine", changed, 0), "");
    EXPECT_EQ (internalLeaf (readPresetTree (file), "PlaybackModeTree")["playbackMode"].toString(), "5");
    EXPECT_EQ (presets.getPresetNames (0), juce::StringArray ("Mine"));
}

TEST_F (PresetManagerTest, ListsLoadablePresetFilesSortedByCharacterCode)
{
    EXPECT_TRUE (presets.getPresetNames (0).isEmpty());

    // Names starting with "~" or "." are left out of the list: cleaning strips those characters,
    // so choosing "~tilde" would look for "tilde.ltpreset" instead. The dot inside "x .y" does no
    // harm.
    for (const auto* name : { "b", "C", "a", "z", "\xc3\xa9", "~tilde", ".hidden", "x .y" })
        writeBytes (fileIn (presetHome.userFolder(), juce::String::fromUTF8 (name) + ".ltpreset"), presetText());
    writeBytes (presetHome.userFolder().getChildFile ("other.txt"), presetText());
    // The extension is matched by case, so this one is not a preset, and the next file has no name
    // before its extension.
    writeBytes (presetHome.userFolder().getChildFile ("X.LTPRESET"), presetText());
    writeBytes (presetHome.userFolder().getChildFile (".ltpreset"), presetText());
    makeHostile (Hostile::folder, presetHome.userFolder().getChildFile ("folder.ltpreset"));
    makeHostile (Hostile::fifo, presetHome.userFolder().getChildFile ("pipe.ltpreset"));
    makeHostile (Hostile::linkToDevZero, presetHome.userFolder().getChildFile ("zero.ltpreset"));

    // Plain character order puts capitals before small letters and accented letters after "z": C
    // is 67, a is 97, z is 122 and é is 233.
    const juce::StringArray expected { "C", "a", "b", "x .y", "z", juce::String::fromUTF8 ("\xc3\xa9") };
    EXPECT_EQ (presets.getPresetNames (0), expected);
    EXPECT_TRUE (presets.getPresetNames (1).isEmpty());
}

TEST_F (PresetManagerTest, HostileFilesReadAsNothingPromptly)
{
    // Opening a FIFO that has no writer blocks, and /dev/zero never ends, so a reader that lost
    // its guards would otherwise stall the whole run.
    const ScopedWatchdog watchdog ("reading hostile preset files");
    for (const auto kind : allHostileKinds)
    {
        // The slashes in "link to /dev/zero" make getChildFile place that link in nested folders,
        // which makeHostile creates first.
        const auto file = presetHome.userFolder().getChildFile (juce::String (describe (kind)) + ".ltpreset");
        makeHostile (kind, file);
        EXPECT_FALSE (readPresetTree (file).isValid()) << describe (kind);
        // Several kinds contain the stamp "1.0.0" in their text, so an empty answer shows that the
        // document was refused, not that it had no stamp.
        EXPECT_EQ (PresetManager::readPluginVersion (file), "") << describe (kind);
    }
    EXPECT_EQ (PresetManager::readPluginVersion (presetHome.userFolder().getChildFile ("missing.ltpreset")), "");
}

// The stamp is read from any well-formed document, so that a stamped file which is no state
// tree can still be told apart from a user's unstamped one.
TEST_F (PresetManagerTest, ReadsTheStampOnTheRootOfAnyDocument)
{
    // Only the root's attribute counts: a stamp on a nested PLUGINSTATE gives nothing. A byte
    // order mark is skipped, and a root that is never closed gives nothing although its stamp
    // could be picked out of the text.
    const struct
    {
        std::string text;
        juce::String stamp;
    } cases[] = {
        { presetText ("2.0.0"), "2.0.0" },
        { "\xef\xbb\xbf" + presetText ("2.0.0"), "2.0.0" },
        { presetText(), "" },
        { "<OTHER pluginVersion=\"2.0.0\"><ParameterState/><InternalState/></OTHER>", "2.0.0" },
        { "<PLUGINSTATE pluginVersion=\"2.0.0\"><ParameterState/></PLUGINSTATE>", "2.0.0" },
        { "<Foo pluginVersion=\"1.0.0\"/>", "1.0.0" },
        { "<Foo><PLUGINSTATE pluginVersion=\"1.0.0\"/></Foo>", "" },
        { "<Foo pluginVersion=\"1.0.0\">", "" },
        { "", "" },
    };
    const auto file = presetHome.userFolder().getChildFile ("stamped.ltpreset");
    for (const auto& c : cases)
    {
        writeBytes (file, c.text);
        EXPECT_EQ (PresetManager::readPluginVersion (file), c.stamp) << c.text;
    }
}

// The factory file as the editor writes it: the exact bytes, with the running version.
TEST_F (PresetManagerTest, FactoryFileMatchesTheGoldenFile)
{
    PluginProcessor processor;
    // Speed and playback mode are moved off their defaults first, to show that the factory preset
    // does not pick up the settings of a live processor.
    render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (0.2f);
    TestAccess::sharedState (processor).playbackMode.store (5);

    presets.refreshFactoryPresets (makeFactoryPresets());

    // The golden file holds a placeholder for the version, so a version change alone does not call
    // for a new file.
    const auto golden = juce::File (LOWTIDE_SOURCE_DIR).getChildFile ("tests/data/factory-default-preset.ltpreset").loadFileAsString().replace ("@VERSION@", JucePlugin_VersionString);
    // JUCE ends XML lines with CRLF by default. If a checkout had converted the golden file's line
    // ends, this stops the test with the real cause instead of a puzzling mismatch below.
    ASSERT_TRUE (golden.contains ("\r\n"));
    EXPECT_EQ (presetHome.defaultFolder().getChildFile ("Default Preset.ltpreset").loadFileAsString(), golden);
}

// One editor opening per case: what the folder of factory presets holds before, and after.
class FactoryUpkeep : public testing::Test
{
protected:
    // Uses a new manager each time, as nothing held in memory may decide what the next opening
    // does. Constructing it creates the folders; the refresh then writes, keeps or deletes files
    // in the default folder.
    void openEditor()
    {
        const PresetManager presets;
        presets.refreshFactoryPresets (makeFactoryPresets());
    }

    juce::File defaultFile (const juce::String& name) const { return presetHome.defaultFolder().getChildFile (name + ".ltpreset"); }

    // Declared before the processor, which writes a settings file when constructed and must find
    // the redirected folder.
    ScopedPresetHome presetHome;
    PluginProcessor processor;
    const juce::String running { JucePlugin_VersionString };
};

TEST_F (FactoryUpkeep, WritesTheFactoryPresetIntoAnEmptyFolder)
{
    openEditor();
    EXPECT_EQ (PresetManager::readPluginVersion (defaultFile ("Default Preset")), running);
    EXPECT_TRUE (presetHome.userFolder().isDirectory());
    EXPECT_EQ (presetHome.userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (FactoryUpkeep, RewritesAFactoryFileOfAnotherVersionBrokenOrUnstamped)
{
    // The right version on a document that is no state tree: a matching stamp alone must not save
    // the file from being rewritten.
    const auto currentButNoState = "<Foo pluginVersion=\"" + running.toStdString() + "\"/>";
    for (const auto& before : { presetText ("2.0.0"), presetText ("3.0.2-beta"), std::string ("<PLUGINSTATE"), presetText(), currentButNoState })
    {
        writeBytes (defaultFile ("Default Preset"), before);
        openEditor();
        const auto tree = readPresetTree (defaultFile ("Default Preset"));
        EXPECT_EQ (tree[PresetManager::pluginVersionProperty].toString(), running) << before;
        // The planted presets have at most an empty ParameterState, so seven children prove that
        // the full factory preset was written, not merely a new stamp.
        EXPECT_EQ (tree.getChild (0).getNumChildren(), 7) << before;
    }
}

TEST_F (FactoryUpkeep, LeavesACurrentFactoryFileUntouched)
{
    openEditor();
    struct stat before {};
    ASSERT_EQ (::stat (defaultFile ("Default Preset").getFullPathName().toRawUTF8(), &before), 0);
    // File times advance in coarse steps, so an immediate rewrite could carry the same time; the
    // pause makes it visible.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));

    openEditor();
    struct stat after {};
    ASSERT_EQ (::stat (defaultFile ("Default Preset").getFullPathName().toRawUTF8(), &after), 0);
    // Replacing the file through a temporary one would change the inode, while rewriting it in
    // place would change the time, so both are compared.
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ (after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// An older build opened after a newer one keeps the newer one's factory files: the preset it
// ships under the same name as it stands, and the presets it does not know at all.
TEST_F (FactoryUpkeep, KeepsFactoryFilesStampedByANewerVersion)
{
    // Shifts one part of the running version and leaves the others: from 3.0.2, part 1 by 1 gives
    // 3.1.2, and part 2 by 10 gives 3.0.12.
    const auto newer = [this] (int part, int by) {
        auto parts = juce::StringArray::fromTokens (running, ".", {});
        parts.set (part, juce::String (parts[part].getIntValue() + by));
        return parts.joinIntoString (".");
    };
    struct Case
    {
        juce::String stamp;
        bool kept;
    };
    // Stamps that are not purely dotted numbers never count as newer, not even "99..0" with its
    // high first part, so their files are treated like those of an older version.
    const Case cases[] = {
        { newer (0, 1), true },       { newer (1, 1), true },   { newer (2, 1), true },
        { newer (2, 10), true },      { running + ".1", true }, // by number, not by text: x.y.12 is after x.y.3
        { running, false },           { newer (2, -1), false }, { newer (0, -1), false },
        { running + "-beta", false }, { "next", false },        { "99..0", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stamp);
        // Both files are planted anew for each stamp, because the previous opening may have
        // deleted one and replaced the other.
        writeBytes (defaultFile ("Newer Factory"), presetText (c.stamp));
        const auto shipped = presetText (c.stamp);
        writeBytes (defaultFile ("Default Preset"), shipped);

        openEditor();

        EXPECT_EQ (defaultFile ("Newer Factory").existsAsFile(), c.kept) << "a factory preset this build does not ship";
        // The running version's own stamp separates the two files: the preset this build ships is
        // current and stays as it is, while the name it does not ship is deleted.
        const bool untouched = c.kept || c.stamp == running;
        EXPECT_EQ (defaultFile ("Default Preset").loadFileAsString().toStdString() == shipped, untouched) << "the preset this build ships too";
        if (! untouched)
        {
            // Differing text could also mean an emptied or missing file; the stamp proves a
            // replacement was written.
            EXPECT_EQ (PresetManager::readPluginVersion (defaultFile ("Default Preset")), running);
        }
    }
}

TEST (PresetVersionStamp, ComparesDottedNumbersPartByPart)
{
    struct Case
    {
        const char* stamp;
        const char* running;
        bool newer;
    };
    const Case cases[] = {
        { "3.0.10", "3.0.9", true }, { "3.1", "3.0.9", true },   { "4", "3.9.9", true },     { "3.0.2.1", "3.0.2", true },
        { "3.0.9", "3.0.10", false }, { "3.0.2", "3.0.2", false }, { "3.0.2.0", "3.0.2", false }, { "3.0", "3.0.2", false },
        { "", "3.0.2", false },       { "3.0.x", "3.0.2", false }, { "3.0.2", "", false },   { "-4.0", "3.0", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::isNewerVersion (c.stamp, c.running), c.newer) << c.stamp << " against " << c.running;
}

TEST_F (FactoryUpkeep, DeletesStampedFormerFactoryPresetsAndKeepsEverythingElse)
{
    // A readable older stamp marks a file as a former factory preset, even when the document holds
    // no state. Without a stamp it may be the user's own and has to survive.
    writeBytes (defaultFile ("Old Factory"), presetText ("1.0.0"));
    writeBytes (defaultFile ("Stamped No State"), "<Foo pluginVersion=\"1.0.0\"/>");
    writeBytes (defaultFile ("Unstamped"), presetText());
    writeBytes (presetHome.userFolder().getChildFile ("User Stamped.ltpreset"), presetText ("1.0.0"));
    for (const auto kind : allHostileKinds)
        makeHostile (kind, defaultFile (describe (kind)));

    {
        // The inner scope limits the watchdog to the opening itself.
        const ScopedWatchdog watchdog ("opening the editor beside hostile factory files");
        openEditor();
    }

    EXPECT_FALSE (defaultFile ("Old Factory").exists());
    EXPECT_FALSE (defaultFile ("Stamped No State").exists());
    EXPECT_TRUE (defaultFile ("Unstamped").existsAsFile());
    EXPECT_TRUE (presetHome.userFolder().getChildFile ("User Stamped.ltpreset").existsAsFile()) << "the user folder is not tidied";
    // Five of these files contain an old stamp, but it cannot be read from them, so they are kept
    // rather than deleted on a guess.
    for (const auto kind : allHostileKinds)
        EXPECT_TRUE (defaultFile (describe (kind)).exists()) << describe (kind);
    EXPECT_EQ (PresetManager::readPluginVersion (defaultFile ("Default Preset")), running);
    const auto listed = PresetManager().getPresetNames (1);
    for (const auto* name : { "Default Preset", "Unstamped" })
        EXPECT_TRUE (listed.contains (name)) << name;
    // Only kinds that are not regular files are checked here; the test leaves open whether the
    // damaged regular files are listed.
    for (const auto kind : { Hostile::fifo, Hostile::linkToDevZero, Hostile::folder })
        EXPECT_FALSE (listed.contains (describe (kind))) << describe (kind);
}
} // namespace
