// The settings menu as built for one click, inspected item by item, and its actions called
// directly as the menu would call them.
#include "support/EditorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "support/FakeOpener.h"

#include "editor/EditorSize.h"
#include "infobar/Infobar.h"
#include "processor/StateCodec.h"

namespace
{
using ServicesTestSupport::ScopedEnvironmentVariable;

// One menu item with the texts of its parents in front. The item is a copy, so it can still be
// inspected, and its action called, after the menu it came from is gone.
struct MenuEntry
{
    juce::String path; // "Load Preset > User Presets > Mine"
    juce::PopupMenu::Item item;
};

// Walks the menu depth first, so an entry comes before the entries of its submenu and the list
// keeps the order seen on screen. The prefix grows by one level per call: "Load Preset > " and
// then "Load Preset > User Presets > ".
void collect (const juce::PopupMenu& menu, const juce::String& prefix, std::vector<MenuEntry>& entries)
{
    // The iterator stays on one level by default, which is why submenus are visited by the
    // recursion below.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const auto path = prefix + (item.isSeparator ? juce::String ("---") : item.text);
        entries.push_back ({ path, item });
        if (item.subMenu != nullptr)
            collect (*item.subMenu, path + " > ", entries);
    }
}

class SettingsMenuTest : public EditorFixture
{
protected:
    // The startup flag is cleared before the editor opens, and listening to the host starts only
    // afterwards, so the tests count notices from their own picks.
    void SetUp() override
    {
        TestAccess::sharedState (processor).isStartupPending.store (false);
        openEditor();
        listenToHost();
    }

    // Builds a new menu on every call. The entries are a snapshot, so a test must call this again
    // to see a changed state.
    std::vector<MenuEntry> buildMenu()
    {
        std::vector<MenuEntry> entries;
        collect (root().getInfobar().getSettingsMenu().buildPopupMenu(), {}, entries);
        return entries;
    }

    // One line per item: its path, then [off] when disabled, [ticked], [red].
    juce::StringArray describeMenu()
    {
        // The marks are part of the line, in a fixed order, so comparing whole lines also checks
        // state. An item with the default colour gets no mark; a colour other than pure red shows
        // as [coloured].
        juce::StringArray lines;
        for (const auto& [path, item] : buildMenu())
            lines.add (path + (item.isEnabled ? "" : " [off]") + (item.isTicked ? " [ticked]" : "")
                       + (item.colour == juce::Colour (0xFFFF0000) ? " [red]" : item.colour == juce::Colour() ? "" : " [coloured]"));
        return lines;
    }

    // Takes the bare path without marks, in the wording the item has at that moment. It does not
    // look at isEnabled, so it calls the action of a disabled item too. A failure here ends only
    // this helper, not the calling test.
    void pick (const juce::String& path)
    {
        for (const auto& [itemPath, item] : buildMenu())
            if (itemPath == path)
            {
                ASSERT_TRUE (item.action != nullptr) << path;
                item.action();
                return;
            }
        FAIL() << "no item " << path;
    }

    // Saves through the processor and decodes the result, so tests see what a host would store,
    // not the live values.
    juce::ValueTree savedInternalState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return StateCodec::decode (block.getData(), block.getSize()).getChildWithName ("InternalState");
    }

    // Whether the larger size fits depends on the display the test runs on, so the expected line
    // is worked out at run time.
    juce::String scaleItem() const
    {
        return editor->canFitScale (1.5f) ? "Scale-up Plugin Dimensions" : "Scale-up Plugin Dimensions [off]";
    }

    const PresetManager& presets() const { return TestAccess::presetManager (*editor); }

    // The stretch value is set just long enough to be captured in the state tree and then put back
    // to 1. A later load of a preset saved with 0.6 therefore shows up as a change. An empty
    // result from savePreset counts as success.
    void writePreset (const juce::String& name, int folder, float stretch)
    {
        *render::floatParameter (processor, HostParameter::stretch) = stretch;
        ASSERT_EQ (presets().savePreset (name, processor.createPluginStateTree(), folder), "");
        *render::floatParameter (processor, HostParameter::stretch) = 1.0f;
    }
};

TEST_F (SettingsMenuTest, ItemsInOrderWithTheirStates)
{
    // Compared as a whole, so a missing, extra or misplaced item fails as well as a wrong mark.
    // User Presets is off because no user preset has been written.
    const juce::StringArray expected {
        "View Licence Agreement",
        "View Manual",
        "---",
        "Load Preset",
        "Load Preset > Default Presets",
        "Load Preset > Default Presets > Default Preset",
        "Load Preset > User Presets [off]",
        "Save Preset",
        "View Preset Folder",
        "---",
        "Pre-Post Processing Effects",
        "Pre-Post Processing Effects > Disable 1.5 dB Reduction (Gain Stage)",
        "Pre-Post Processing Effects > Disable Hard Limiter (Clip Prevention)",
        "Spindown Engine",
        "Spindown Engine > Varispeed Spindown",
        "Spindown Engine > Original Spindown [ticked]",
        "---",
        scaleItem(),
    };
    EXPECT_EQ (describeMenu(), expected) << describeMenu().joinIntoString ("\n");

    // Built afresh: the switched-off effects now offer to be enabled, in red, and the tick moved.
    TestAccess::sharedState (processor).disableGainReduction.store (true);
    TestAccess::sharedState (processor).disableLimiter.store (true);
    // 0 selects Varispeed Spindown and 1 Original Spindown, the one ticked above.
    TestAccess::sharedState (processor).spindownEngine.store (0);
    const auto lines = describeMenu();
    EXPECT_TRUE (lines.contains ("Pre-Post Processing Effects > Enable 1.5 dB Reduction (Gain Stage) [red]"));
    EXPECT_TRUE (lines.contains ("Pre-Post Processing Effects > Enable Hard Limiter (Clip Prevention) [red]"));
    EXPECT_TRUE (lines.contains ("Spindown Engine > Varispeed Spindown [ticked]"));
    // contains() matches whole lines, so this holds only if the old tick is gone.
    EXPECT_TRUE (lines.contains ("Spindown Engine > Original Spindown"));
}

TEST_F (SettingsMenuTest, WhileSpinningDownPresetsAndEngineAreOff)
{
    *render::toggleParameter (processor, HostParameter::spindown) = true;
    const auto lines = describeMenu();
    for (const auto& line : lines)
    {
        // A mark belongs to the item itself: entries below a disabled submenu carry none. User
        // Presets is off here for its own reason, as it is empty.
        const bool shouldBeOff = line == "Load Preset [off]" || line == "Spindown Engine [off]" || line.endsWith ("User Presets [off]");
        EXPECT_EQ (line.contains ("[off]"), shouldBeOff) << line;
    }
    // The loop checks only lines that exist with their marks, so the two items are also looked up
    // by name.
    EXPECT_TRUE (lines.contains ("Load Preset [off]"));
    EXPECT_TRUE (lines.contains ("Spindown Engine [off]"));
}

TEST_F (SettingsMenuTest, PresetListsAndWhereDefaultPresetGoes)
{
    // The names are written in the order given and expected back sorted. "Default Preset" goes to
    // the top of the default list, ahead of "Alpha", but only in that exact spelling: "default
    // preset" keeps its sorted place after "Beta".
    struct Case { juce::StringArray defaults; juce::StringArray users; juce::StringArray expected; };
    const Case cases[] = {
        { {}, {}, { "Load Preset", "Load Preset > Default Presets [off]", "Load Preset > User Presets [off]" } },
        { { "Alpha", "Default Preset", "Zed" }, { "b", "A" },
          { "Load Preset", "Load Preset > Default Presets", "Load Preset > Default Presets > Default Preset",
            "Load Preset > Default Presets > Alpha", "Load Preset > Default Presets > Zed", "Load Preset > User Presets",
            "Load Preset > User Presets > A", "Load Preset > User Presets > b" } },
        { { "Beta", "Alpha", "default preset" }, {},
          { "Load Preset", "Load Preset > Default Presets", "Load Preset > Default Presets > Alpha",
            "Load Preset > Default Presets > Beta", "Load Preset > Default Presets > default preset",
            "Load Preset > User Presets [off]" } },
    };

    for (const auto& c : cases)
    {
        // Clears what the previous case, or the fixture, left behind. The first case writes
        // nothing, so both lists must then be off while Load Preset itself stays enabled.
        presets().defaultPresetsFolder.deleteRecursively();
        presets().userPresetsFolder.deleteRecursively();
        for (const auto& name : c.defaults)
            writePreset (name, PresetManager::defaultPresets, 1.0f);
        for (const auto& name : c.users)
            writePreset (name, PresetManager::userPresets, 1.0f);

        juce::StringArray loadLines;
        for (const auto& line : describeMenu())
            if (line.startsWith ("Load Preset"))
                loadLines.add (line);
        EXPECT_EQ (loadLines, c.expected) << loadLines.joinIntoString ("\n");
    }
}

TEST_F (SettingsMenuTest, APresetItemLoadsFromItsOwnFolder)
{
    // A user preset takes the name of the factory one but holds stretch 0.6 instead of 1, so the
    // value after loading tells which file was read.
    writePreset ("Default Preset", PresetManager::userPresets, 0.6f);
    TestAccess::undoManager (*editor).beginNewTransaction();
    // Gives the load something to overwrite: speed must return from -3 to 0, and nothing may be
    // left to undo.
    editor->changeParameter (HostParameter::speed, false, true, -3.0f);

    pick ("Load Preset > Default Presets > Default Preset");
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 1.0f) << "the factory file, not the user preset of that name";
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());

    pick ("Load Preset > User Presets > Default Preset");
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 0.6f);
}

TEST_F (SettingsMenuTest, EngineChoiceIsADirectWriteThatTheHostHearsOf)
{
    // Kept to show at the end that choosing an engine does not move this counter.
    const int counter = processor.state().stateChangeCounter.load();

    pick ("Spindown Engine > Original Spindown"); // already chosen
    EXPECT_EQ (processor.state().spindownEngine.load(), 1);
    // Choosing the engine already in use sends no notice, so the next pick must bring the count to
    // exactly 1.
    EXPECT_EQ (notices.stateNotices, 0);

    pick ("Spindown Engine > Varispeed Spindown");
    EXPECT_EQ (processor.state().spindownEngine.load(), 0);
    EXPECT_EQ (notices.stateNotices, 1);
    EXPECT_EQ (static_cast<int> (savedInternalState().getChildWithName ("SpindownEngineTree")["spindownEngine"]), 0);

    pick ("Spindown Engine > Original Spindown");
    // Reading 1 also proves that the property is stored, since a missing one would convert to 0.
    EXPECT_EQ (static_cast<int> (savedInternalState().getChildWithName ("SpindownEngineTree")["spindownEngine"]), 1);

    // The choice bypasses the preset and undo paths: the preset is not marked as changed and there
    // is no step to undo.
    EXPECT_FALSE (processor.state().isPresetDirty.load());
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counter);
}

TEST_F (SettingsMenuTest, EffectSwitchesAreDirectWrites)
{
    pick ("Pre-Post Processing Effects > Disable 1.5 dB Reduction (Gain Stage)");
    EXPECT_TRUE (processor.state().disableGainReduction.load());
    EXPECT_FALSE (processor.state().disableLimiter.load());
    EXPECT_TRUE (static_cast<bool> (savedInternalState().getChildWithName ("ProcessingEffectsTree")["disableGainReduction"]));

    pick ("Pre-Post Processing Effects > Disable Hard Limiter (Clip Prevention)");
    EXPECT_TRUE (processor.state().disableLimiter.load());
    // Each switch must leave the other alone, so both are now on.
    EXPECT_TRUE (processor.state().disableGainReduction.load());

    // The item's text follows the state, so the same switch is now found under "Enable".
    pick ("Pre-Post Processing Effects > Enable 1.5 dB Reduction (Gain Stage)");
    EXPECT_FALSE (processor.state().disableGainReduction.load());

    // One notice per pick, whether the effect was switched off or on.
    EXPECT_EQ (notices.stateNotices, 3);
    EXPECT_FALSE (processor.state().isPresetDirty.load());
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
}

TEST_F (SettingsMenuTest, DialogItemsRaiseTheirRequests)
{
    pick ("View Licence Agreement");
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::copyright));
    // Checked before Save Preset is picked, to show that the first item raised only its own
    // request.
    EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::savePreset));
    pick ("Save Preset");
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::savePreset));
}

TEST_F (SettingsMenuTest, ManualAndPresetFolderOpenThroughTheOpener)
{
    const FakeOpener opener;
    pick ("View Preset Folder");
    const auto call = opener.onlyCall();
    // The whole path must arrive as a single argument, even if it contains spaces.
    EXPECT_EQ (FakeOpener::argumentCount (call), "1");
    EXPECT_EQ (FakeOpener::firstArgument (call), HiddenText::presetRootFolder().getFullPathName());
    EXPECT_TRUE (HiddenText::presetRootFolder().isDirectory());
}

TEST_F (SettingsMenuTest, ManualOpensItsHttpsAddress)
{
    const FakeOpener opener;
    pick ("View Manual");
    EXPECT_TRUE (FakeOpener::firstArgument (opener.onlyCall()).startsWith ("https://"));
}

TEST_F (SettingsMenuTest, AMissingPresetFolderOpensNothing)
{
    const FakeOpener opener;
    // Opening the editor may have created the folder, so it is removed just before the pick.
    ASSERT_TRUE (HiddenText::presetRootFolder().deleteRecursively());
    pick ("View Preset Folder");
    // There is no event to wait for when nothing should happen, so messages run for a while to
    // give a late launch the chance to show.
    dispatchMessagesFor (200);
    EXPECT_TRUE (opener.startedCalls().isEmpty());
}

TEST_F (SettingsMenuTest, ScaleItemsSaveTheScaleAndResizeWhereItFits)
{
    ASSERT_FLOAT_EQ (editor->appliedScale(), 1.0f);
    const bool fits = editor->canFitScale (1.5f);
    // pick() ignores the disabled state, so this runs the action even where the larger size does
    // not fit.
    pick ("Scale-up Plugin Dimensions");
    EXPECT_FLOAT_EQ (folders.savedScaleText().getFloatValue(), 1.5f) << "saved even when it does not fit now";
    // 742 x 1.5 = 1113 and 446 x 1.5 = 669. Without room the window keeps its size although the
    // scale is saved.
    EXPECT_EQ (editor->getWidth(), fits ? 1113 : 742);
    EXPECT_EQ (editor->getHeight(), fits ? 669 : 446);

    // Puts the editor at 1.5 by hand, so the way down is tested from the same start whether or not
    // the step up fitted.
    TestAccess::scalingManager (*editor).appliedScale = 1.5f;
    editor->setSize (1113, 669);
    pick ("Scale-down Plugin Dimensions");
    EXPECT_FLOAT_EQ (folders.savedScaleText().getFloatValue(), 1.0f);
    EXPECT_FLOAT_EQ (editor->appliedScale(), 1.0f);
    EXPECT_EQ (editor->getBounds().getWidth(), 742);
    EXPECT_EQ (editor->getBounds().getHeight(), 446);
}

TEST_F (SettingsMenuTest, AnItemPickedAfterTheWindowClosedDoesNothing)
{
    // The copied actions outlive the editor destroyed next. Calling them must neither reach into
    // it nor change the processor, so the checks below expect the starting values, with engine 1.
    const auto entries = buildMenu();
    editor.reset();

    for (const auto& [path, item] : entries)
        if (item.action != nullptr && ! item.isSeparator)
            item.action();

    EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::copyright));
    EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::savePreset));
    EXPECT_FALSE (processor.state().disableGainReduction.load());
    EXPECT_FALSE (processor.state().disableLimiter.load());
    EXPECT_EQ (processor.state().spindownEngine.load(), 1);
}

TEST (SettingsMenuLooks, MenuColours)
{
    const SettingsMenuLookAndFeel looks;
    EXPECT_EQ (looks.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFF292A2D));
    EXPECT_EQ (looks.findColour (juce::PopupMenu::textColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (looks.findColour (juce::PopupMenu::headerTextColourId), juce::Colour (0xFF555555));
    EXPECT_EQ (looks.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xFF4B4C4F));
    EXPECT_EQ (looks.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xFFFFFFFF));
}

// A data folder whose path would run a command if any shell ever saw it.
class HostileDataFolderMenuTest : public ::testing::Test
{
protected:
    // Declaration order matters. The marker and the variable are built from this folder, and the
    // variable is set after the private folders and before the host, so its value is the one in
    // force when the processor is created.
    ServicesTestSupport::TemporaryFolder place;
    PrivateUserFolders folders;
    juce::File marker = place.folder.getChildFile ("marker");
    // A shell would run the $(touch ...) part even inside double quotes and so create the marker
    // file.
    ScopedEnvironmentVariable data { "XDG_DATA_HOME",
                                     place.folder.getChildFile ("$(touch " + marker.getFullPathName() + ")").getFullPathName().toStdString() };
    TestHost host;
};

TEST_F (HostileDataFolderMenuTest, ThePathReachesTheOpenerUnexpanded)
{
    const FakeOpener opener;
    {
        PluginProcessorEditor editor (host.processor);
        const auto menu = editor.getPluginInterface()->getInfobar().getSettingsMenu().buildPopupMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "View Preset Folder")
                it.getItem().action();

        EXPECT_EQ (FakeOpener::firstArgument (opener.onlyCall()), HiddenText::presetRootFolder().getFullPathName());
    }
    // Shows that the odd folder name was really in use; with an ordinary path the comparison above
    // would prove nothing.
    EXPECT_TRUE (HiddenText::presetRootFolder().getFullPathName().contains ("$(touch "));
    // The marker would exist if a shell had expanded the path on the way.
    EXPECT_FALSE (marker.exists());
}
} // namespace
