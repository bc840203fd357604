// The save preset dialog, the tempo target dialog and the licence agreement viewer on a shown
// editor: what Save writes, which edits a target tempo makes, and how the viewer behaves.
#include "DialogHostFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "dialogs/CopyrightDialog.h"
#include "dialogs/SavePresetDialog.h"
#include "dialogs/TempoTargetDialog.h"
#include "editor/PresetManager.h"
#include "services/DecimalText.h"

#include <BinaryData.h>

#include <cmath>

using namespace dialogTesting;

namespace
{
// The tests pass these titles both when they request a dialog and when they wait for it to close,
// so the two steps name the same window.
const juce::String savePresetTitle { "Save Preset" };
const juce::String tempoTitle { "Target Tempo" };
const juce::String licenceTitle { "Licence Agreement" };

// Tests of what Save does to the preset folder, the state and the undo history. They call the
// dialog's onSave through save(), except the last one, which types and presses Return.
class SavePresetDialog : public DialogHostFixture
{
protected:
    void SetUp() override
    {
        showEditor();
        listenToHost();
    }

    PresetManager& presets() { return TestAccess::presetManager (*editor); }
    // Asks PresetManager itself for the path, so tests look where the product's own name mapping
    // would put the file. The file need not exist.
    juce::File userFile (const juce::String& name) { return presets().getPresetFile (name, PresetManager::userPresets); }

    // Opens the dialog and hands its Save the text as if it had been typed.
    void save (const juce::String& typed, int activations = 1)
    {
        auto* dialog = request<KDSavePresetDialog> (DialogRequest::savePreset, savePresetTitle);
        // A fatal assertion in a helper leaves only the helper: the calling test carries on, and
        // its own checks then fail as well.
        ASSERT_NE (dialog, nullptr);
        // No messages are dispatched between activations, so with a count of two the second
        // reaches a dialog that has not yet had a chance to close.
        for (int i = 0; i < activations; ++i)
            dialog->onSave (typed);
        // The request must already be withdrawn when onSave returns, before closes() waits for the
        // window. This holds for rejected names and failed writes too, since those tests also come
        // through here.
        EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::savePreset));
        EXPECT_TRUE (closes (savePresetTitle));
    }

    void makeHistory()
    {
        editor->changeParameter (HostParameter::speed, false, true, -3.0f);
        // Without a proven entry here, a later check that a save emptied the history could pass
        // for nothing.
        ASSERT_TRUE (TestAccess::undoManager (*editor).canUndo());
    }

    juce::Array<juce::File> userFiles() const
    {
        // Folders count as entries and subfolders are not searched, so a stray directory left by a
        // save would be noticed too.
        return TestAccess::presetManager (*editor).userPresetsFolder.findChildFiles (juce::File::findFilesAndDirectories, false);
    }
};

// One save: the presets already in the folder, the text typed, and the name expected in the file,
// in the tree and in the shared state.
struct SaveCase
{
    const char* name;
    std::vector<juce::String> existing;
    juce::String typed;
    juce::String stored;
};

TEST_F (SavePresetDialog, StoresTheStateUnderACleanNameThatReplacesNoStoredPreset)
{
    // "  My:Preset?  " loses the colon, the question mark and the outer spaces. "* Bass" leaves "
    // Bass" once the star is gone, so trimming has to come after cleaning. Numbering starts at 2
    // and takes the first free name: with Bass and Bass 2 stored, the result is Bass 3. The test
    // for a taken name is made on the cleaned name, which is why "~Bass" becomes "Bass 2".
    const SaveCase cases[] = {
        { "cleaned", {}, "  My:Preset?  ", "MyPreset" },
        { "trimmed after cleaning", {}, "* Bass", "Bass" },
        { "numbered past taken names", { "Bass", "Bass 2" }, "Bass", "Bass 3" },
        { "a free name kept", { "Bass 2" }, "Bass", "Bass" },
        { "the factory preset's name", {}, "Default Preset", "Default Preset" },
        { "a leading tilde maps to the same file", { "Bass" }, "~Bass", "Bass 2" },
        { "a control character maps to the same file", { "Bass" }, "B\tass", "Bass 2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Start from an empty folder, or a Bass saved by an earlier case would count as taken and
        // shift the numbering.
        presets().userPresetsFolder.deleteRecursively();
        presets().userPresetsFolder.createDirectory();
        // The marker text is no real preset, so an overwritten file shows up at once when it is
        // read back below.
        for (const auto& name : c.existing)
            ASSERT_TRUE (userFile (name).replaceWithText ("<stored/>"));
        // History and the dirty flag are set first so that finding both cleared afterwards proves
        // the save did it.
        makeHistory();
        TestAccess::sharedState (processor).isPresetDirty.store (true);
        // Read after the setup, so anything the setup added to the counter stays out of the exact
        // difference checked below.
        const auto counter = processor.state().stateChangeCounter.load();
        const auto noticesBefore = notices.stateNotices;

        save (c.typed);

        const auto file = userFile (c.stored);
        ASSERT_TRUE (file.existsAsFile());
        const auto tree = readPresetTree (file);
        ASSERT_TRUE (tree.hasType ("PLUGINSTATE"));
        const auto internal = tree.getChildWithName ("InternalState");
        // A missing child gives an invalid tree rather than an error, so these two would also pass
        // without InternalState. The presetName check below rules that out.
        EXPECT_FALSE (internal.getChildWithName ("KeyTree").isValid());
        EXPECT_FALSE (internal.getChildWithName ("OriginalTempoTree").isValid());
        const auto presetTree = internal.getChildWithName ("PresetTree");
        EXPECT_EQ (presetTree.getProperty ("presetName").toString(), c.stored);
        EXPECT_FALSE ((bool) presetTree.getProperty ("isPresetDirty"));
        for (const auto& name : c.existing)
            EXPECT_EQ (userFile (name).loadFileAsString(), "<stored/>") << name << " kept";

        EXPECT_EQ (processor.state().presetName.load(), c.stored);
        EXPECT_FALSE (processor.state().isPresetDirty.load());
        EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
        // The count is exact: a save that announces one change more or fewer fails here. Host
        // notices are only required to have increased.
        EXPECT_EQ (processor.state().stateChangeCounter.load(), counter + 2);
        EXPECT_GT (notices.stateNotices, noticesBefore);
    }
}

TEST_F (SavePresetDialog, ANameTakenByAFolderOrCutAtTheLengthCapGetsANewFile)
{
    // A directory sits on the path that the preset would use. It is no preset, but the name still
    // has to count as taken.
    ASSERT_TRUE (userFile ("Bass").createDirectory());
    save ("Bass");
    EXPECT_TRUE (userFile ("Bass 2").existsAsFile());

    // The name already fills the cap. If " 2" were appended and the result then cut to the cap,
    // the same taken name would come back, so room for the number has to be made inside the cap.
    const auto longName = juce::String::repeatedString ("n", PresetManager::maxNameCharacters);
    ASSERT_TRUE (userFile (longName).replaceWithText ("<stored/>"));
    const auto before = userFiles().size();
    save (longName);
    EXPECT_EQ (userFiles().size(), before + 1);
    EXPECT_EQ (userFile (longName).loadFileAsString(), "<stored/>");
    EXPECT_NE (processor.state().presetName.load(), longName);
}

// "<>:" consists only of characters that cleaning removes, so it ends up like the empty text. The
// dialog still closes, as save() checks.
TEST_F (SavePresetDialog, ANameThatCleansToNothingSavesNothingAndChangesNothing)
{
    for (const juce::String typed : { "", "   ", "<>:" })
    {
        SCOPED_TRACE (typed);
        const auto files = userFiles().size();
        const auto name = processor.state().presetName.load();
        const auto counter = processor.state().stateChangeCounter.load();
        save (typed);
        EXPECT_EQ (userFiles().size(), files);
        EXPECT_EQ (processor.state().presetName.load(), name);
        EXPECT_EQ (processor.state().stateChangeCounter.load(), counter);
    }
}

TEST_F (SavePresetDialog, AFailedWriteKeepsTheOldNameAndTellsWhy)
{
    presets().userPresetsFolder.deleteRecursively();
    // A plain file now stands where the folder should be, so neither creating the folder nor
    // writing into it can succeed.
    ASSERT_TRUE (presets().userPresetsFolder.replaceWithText ("not a folder"));
    makeHistory();
    TestAccess::sharedState (processor).presetName.store ("Lead");
    // Name, dirty flag and history get values that a successful save would change, so a state
    // updated before the write had succeeded would be caught.
    TestAccess::sharedState (processor).isPresetDirty.store (true);
    const auto counter = processor.state().stateChangeCounter.load();

    save ("Bass");

    EXPECT_EQ (processor.state().presetName.load(), "Lead");
    EXPECT_TRUE (processor.state().isPresetDirty.load());
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counter);
    EXPECT_TRUE (TestAccess::undoManager (*editor).canUndo());
    // Either step may be the one that reports the failure, so both messages are accepted. The path
    // or reason that follows is left open.
    EXPECT_TRUE (editor->hint().startsWith ("Failed to write preset file: ") || editor->hint().startsWith ("Cannot create preset folder: "))
        << editor->hint();
}

// If the second activation were carried out, it would find Bass taken by the first and write Bass
// 2.
TEST_F (SavePresetDialog, TwoActivationsBeforeAPollWriteOneFile)
{
    save ("Bass", 2);
    EXPECT_TRUE (userFile ("Bass").existsAsFile());
    EXPECT_FALSE (userFile ("Bass 2").exists());
}

TEST_F (SavePresetDialog, TypedNameAndReturnSave)
{
    auto* dialog = request<KDSavePresetDialog> (DialogRequest::savePreset, savePresetTitle);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getInput()->getText(), "");
    writeArtefact (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f), "dialog-save-preset.png");

    // The label has a text editor only while it is being edited, so getCurrentTextEditor() would
    // be null without this call.
    dialog->getInput()->showEditor();
    typeReplacingAll (*dialog->getInput()->getCurrentTextEditor(), "Pad");
    settle();
    dialog->getInput()->getCurrentTextEditor()->keyPressed (returnKey());
    EXPECT_TRUE (closes (savePresetTitle));
    EXPECT_TRUE (userFile ("Pad").existsAsFile());
}

// The tempo dialog's text rule, on a dialog of its own.
struct TempoTextCase
{
    const char* typed;
    float expected;
};

TEST (TempoTargetText, TypedTempoIsHeldToItsRangeAndBadTextFallsBackToTheStart)
{
    // The start value goes in before the components are created, because the input takes its
    // opening text from it. It is also what unusable text falls back to.
    const auto build = [] (float start) {
        auto dialog = std::make_unique<KDTempoTargetDialog> (nullptr);
        dialog->startValue = dialog->value = start;
        dialog->createComponents();
        dialog->createButtons();
        return dialog;
    };

    auto shown = build (120.0f);
    EXPECT_EQ (shown->getInput()->getText(), "120.00");
    // The text and the value differ on purpose: the input shows the tempo as it is, while the
    // value is already raised to the lower limit of 20.
    auto slow = build (12.5f);
    EXPECT_EQ (slow->getInput()->getText(), "12.50");
    EXPECT_FLOAT_EQ (slow->value, 20.0f) << "an untouched dialog holds what it shows, in range";
    // 90.125 is exact in binary, so this is a true tie, and it rounds up. The value follows the
    // text shown, not the start it came from.
    auto tie = build (90.125f);
    EXPECT_EQ (tie->getInput()->getText(), "90.13");
    EXPECT_FLOAT_EQ (tie->value, 90.13f);

    // Numbers out of range are held to 20 and 2000, so "1" gives 20. "0.5" is not raised to 20 but
    // treated like bad text and gives the start, 120, as do negative and empty input. A comma
    // works as the decimal point.
    const TempoTextCase cases[] = {
        { "15", 20.0f }, { "2500", 2000.0f }, { "1", 20.0f }, { "0.5", 120.0f },
        { "-90", 120.0f }, { "abc", 120.0f }, { "", 120.0f }, { "90,5", 90.5f },
    };
    for (const auto& c : cases)
    {
        auto dialog = build (120.0f);
        dialog->getInput()->showEditor();
        typeReplacingAll (*dialog->getInput()->getCurrentTextEditor(), c.typed);
        settle();
        // No Return is pressed: the value has to follow the text while it is being typed.
        EXPECT_FLOAT_EQ (dialog->value, c.expected) << '"' << c.typed << '"';
    }
}

TEST (TempoTargetLook, PopupRowsAreWhiteTheHighlightedOneGreyAndNoneTicked)
{
    CustomComboBoxLookAndFeel look;
    // The image starts fully transparent, so zero alpha later means that nothing was painted
    // there.
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    juce::Graphics g (image);
    // Both rows are passed as ticked, and only the first as highlighted. A look that drew ticks
    // would therefore leave marks in the left margin.
    look.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, true, true, false, "Redo Speed (Tempo and Pitch)", {}, nullptr, nullptr);
    look.drawPopupMenuItem (g, { 0, 30, 200, 30 }, false, true, false, true, false, "Adjust Tempo Only", {}, nullptr, nullptr);
    EXPECT_EQ (image.getPixelAt (195, 15), juce::Colour (0xFFD3D3D3)) << "highlighted row";
    EXPECT_EQ (image.getPixelAt (195, 45).getAlpha(), 0) << "an ordinary row is the popup's white background, not painted over";
    for (int y = 0; y < 60; ++y)
        EXPECT_NE (image.getPixelAt (2, y), juce::Colour (0xFF000000)) << "no tick in the left margin, row " << y;
}

struct TempoCase
{
    const char* name;
    int playbackMode;
    // The id selected in the mode dropdown: 1 redoes the speed, 2 keeps the pitch.
    int item;
    float target;
    float speedBefore, pitchBefore, stretchBefore;
    float speedAfter, pitchAfter, stretchAfter;
    const char* step;
};

class TempoTargetDialog : public DialogHostFixture
{
protected:
    void SetUp() override { showEditor(); }

    // Opens the dialog, chooses the mode and the target and presses Save.
    void saveTarget (int item, float target)
    {
        auto* dialog = request<KDTempoTargetDialog> (DialogRequest::tempoTarget, tempoTitle);
        ASSERT_NE (dialog, nullptr);
        dialog->getModeDropdown()->setSelectedId (item);
        // Setting the value directly skips the text rule and its limits, which is how a target of
        // 0 can reach Save.
        dialog->value = target;
        // triggerClick() only posts the click, so the request is still up until messages have been
        // dispatched.
        dialog->getSaveButton()->triggerClick();
        settle();
        EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::tempoTarget));
        EXPECT_TRUE (closes (tempoTitle));
    }

    void setParameters (float speed, float pitch, float stretch)
    {
        *render::floatParameter (processor, HostParameter::speed) = speed;
        *render::floatParameter (processor, HostParameter::pitch) = pitch;
        *render::floatParameter (processor, HostParameter::stretch) = stretch;
        // Leaves the dialog's edit as the only step that can be undone, whatever the assignments
        // or the previous case recorded.
        TestAccess::undoManager (*editor).clearUndoHistory();
    }

    void expectParameters (float speed, float pitch, float stretch)
    {
        // The tolerance covers the expected semitones being written to six decimals, and the
        // parameter's own rounding.
        EXPECT_NEAR (render::floatParameter (processor, HostParameter::speed)->get(), speed, 1e-4f);
        EXPECT_NEAR (render::floatParameter (processor, HostParameter::pitch)->get(), pitch, 1e-4f);
        EXPECT_NEAR (render::floatParameter (processor, HostParameter::stretch)->get(), stretch, 1e-4f);
    }
};

TEST_F (TempoTargetDialog, ATargetBecomesOneUndoableEditByMode)
{
    constexpr int simple = 1, chop = 4, stretch = 5;
    // Speed is in semitones: 12 * log2(90 / 120) = -4.98045, held to -12..0. Keeping the pitch
    // preserves speed plus pitch: -2 + 1 = -1, so pitch becomes 3.98045. At target 20 the speed
    // stops at -12, and from pitch 3 the sum of 1 would need 13, held to 12. In stretch mode the
    // speed stays and the ratio becomes the stretch: 90 / 120 = 0.75, held to 0.5..1.
    const TempoCase cases[] = {
        { "simple, redo speed", simple, 1, 90.0f, -2, 1, 1, -4.980450f, 0, 1, "Pitch Change" },
        { "simple, keep pitch", simple, 2, 90.0f, -2, 1, 1, -4.980450f, 3.980450f, 1, "Speed Change" },
        { "faster, redo speed", simple, 1, 150.0f, -2, 1, 1, 0, 0, 1, "Pitch Change" },
        { "faster, keep pitch", simple, 2, 150.0f, -2, 1, 1, 0, -1, 1, "Speed Change" },
        { "slowest, redo speed", simple, 1, 20.0f, -2, 1, 1, -12, 0, 1, "Pitch Change" },
        { "slowest, keep pitch held", simple, 2, 20.0f, -2, 3, 1, -12, 12, 1, "Speed Change" },
        { "target 0", simple, 1, 0.0f, -2, 1, 1, -12, 0, 1, "Pitch Change" },
        { "chop as simple", chop, 1, 90.0f, -2, 1, 1, -4.980450f, 0, 1, "Pitch Change" },
        { "stretch, redo speed", stretch, 1, 90.0f, -2, 1, 1, -2, 0, 0.75f, "Pitch Change" },
        { "stretch, keep pitch", stretch, 2, 90.0f, -2, 1, 1, -2, 1, 0.75f, "Stretch Change" },
        { "stretch, slowest", stretch, 2, 30.0f, -2, 1, 1, -2, 1, 0.5f, "Stretch Change" },
        { "stretch, faster", stretch, 2, 200.0f, -2, 1, 0.7f, -2, 1, 1.0f, "Stretch Change" },
        { "stretch, target 0", stretch, 2, 0.0f, -2, 1, 1, -2, 1, 0.5f, "Stretch Change" },
    };
    TestAccess::sharedState (processor).originalTempo.store (120.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestAccess::sharedState (processor).playbackMode.store (c.playbackMode);
        setParameters (c.speedBefore, c.pitchBefore, c.stretchBefore);
        // Lowered for each case, or the flag raised by the previous save would satisfy the check
        // below.
        TestAccess::sharedState (processor).forwardRequested.store (false);

        saveTarget (c.item, c.target);

        expectParameters (c.speedAfter, c.pitchAfter, c.stretchAfter);
        EXPECT_EQ (TestAccess::undoManager (*editor).getUndoDescription(), c.step);
        EXPECT_TRUE (processor.state().forwardRequested.load());
        // A single undo must bring back all three parameters and leave nothing more to undo, even
        // where the edit changed two of them.
        TestAccess::undoManager (*editor).undo();
        EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo()) << "one step";
        expectParameters (c.speedBefore, c.pitchBefore, c.stretchBefore);
    }
}

TEST_F (TempoTargetDialog, NoEditDuringASpinDownOrWithoutAKnownTempo)
{
    struct Case
    {
        const char* name;
        bool spinningDown;
        float originalTempo;
    };
    // Each case has one obstacle only: the spin-down comes with a valid tempo, and the bad tempos
    // come without a spin-down.
    for (const auto& c : { Case { "spinning down", true, 120.0f }, Case { "tempo 0", false, 0.0f }, Case { "tempo -5", false, -5.0f } })
    {
        SCOPED_TRACE (c.name);
        *render::toggleParameter (processor, HostParameter::spindown) = c.spinningDown;
        TestAccess::sharedState (processor).originalTempo.store (c.originalTempo);
        setParameters (-2, 1, 1);
        // Both modes are tried without a reset in between, so an edit by either one shows in the
        // checks after the loop. Save still has to close the dialog.
        for (int item : { 1, 2 })
            saveTarget (item, 90.0f);
        expectParameters (-2, 1, 1);
        EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    }
}

TEST_F (TempoTargetDialog, AHugeOriginalTempoStillGivesFiniteValues)
{
    // Close to the largest float, so even doubling it would overflow to infinity. The ratio 2000 /
    // 3.4e38 asks for about -1404 semitones, which has to end at -12 with the other parameters
    // finite.
    TestAccess::sharedState (processor).originalTempo.store (3.4e38f);
    setParameters (0, 0, 1);
    saveTarget (2, 2000.0f);
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -12.0f);
    EXPECT_TRUE (std::isfinite (render::floatParameter (processor, HostParameter::pitch)->get()));
    EXPECT_TRUE (std::isfinite (render::floatParameter (processor, HostParameter::stretch)->get()));
}

TEST_F (TempoTargetDialog, ShowsTheHeardTempoAndTheModeChoice)
{
    auto* dialog = request<KDTempoTargetDialog> (DialogRequest::tempoTarget, tempoTitle);
    ASSERT_NE (dialog, nullptr);
    settle();
    auto* box = dialog->getModeDropdown();
    EXPECT_EQ (box->getComponentID(), "tempoTargetModeDropdown");
    EXPECT_EQ (box->getName(), "Adjustment Mode");
    // Item texts are read by index from 0 while ids start at 1, so the selected id 1 below is the
    // first text.
    EXPECT_EQ (box->getItemText (0), "Redo Speed (Tempo and Pitch)");
    EXPECT_EQ (box->getItemText (1), "Adjust Tempo Only (Keep Pitch the Same)");
    EXPECT_EQ (box->getSelectedId(), 1);
    const int h = dialog->getHeight();
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (35, h - 170, 430, 30));
    EXPECT_EQ (dialog->getInput()->getComponentID(), "tempoTargetInput");
    // The expected text goes through the same formatter and the current resulting tempo, so the
    // test does not depend on a fixed number.
    EXPECT_EQ (dialog->getInput()->getText(), formatTwoDecimals (processor.state().resultingTempo.load()));
    writeArtefact (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f), "dialog-tempo-target.png");

    dialog->getCancelButton()->triggerClick();
    EXPECT_TRUE (closes (tempoTitle));
}

class LicenceViewer : public DialogHostFixture
{
protected:
    void SetUp() override { showEditor(); }

    KDCopyrightDialog* open() { return request<KDCopyrightDialog> (DialogRequest::copyright, licenceTitle); }
};

TEST_F (LicenceViewer, ShowsTheWholeAgreementReadOnlyAboveItsButton)
{
    auto* viewer = open();
    ASSERT_NE (viewer, nullptr);
    settle();
    // The size is passed explicitly, so the comparison covers the embedded text to its last byte.
    EXPECT_EQ (viewer->getDocument().getAllContent(), juce::String::fromUTF8 (BinaryData::EULA_txt, BinaryData::EULA_txtSize));
    EXPECT_EQ (viewer->getWidth(), 500);
    EXPECT_EQ (viewer->getTextView().getBounds(), juce::Rectangle<int> (35, 90, 410, 150));
    // 240 is the lower edge of the text view: top 90 plus height 150.
    EXPECT_GT (viewer->getOkButton()->getY(), 240) << "Ok lies below the text";
    EXPECT_EQ (viewer->getOkButton()->getBounds(), juce::Rectangle<int> (144, viewer->getHeight() - 41, 211, 26));
    writeArtefact (viewer->createComponentSnapshot (viewer->getLocalBounds(), true, 1.0f), "dialog-licence-agreement.png");

    const auto before = viewer->getDocument().getAllContent();
    // Two ways in: a key press as the user would make it, and a direct insertion as a paste would
    // do. Neither may alter the document.
    viewer->getTextView().keyPressed (juce::KeyPress ('x'));
    viewer->getTextView().insertTextAtCaret ("x");
    EXPECT_EQ (viewer->getDocument().getAllContent(), before);
}

TEST_F (LicenceViewer, ReturnOrOkClosesItOnceAndReopeningStartsAtTheTop)
{
    auto* viewer = open();
    ASSERT_NE (viewer, nullptr);
    // Return with Shift held is not taken as Ok: the key is reported as unhandled and the request
    // stays up after messages have run.
    EXPECT_FALSE (viewer->keyPressed (returnKey (juce::ModifierKeys::shiftModifier)));
    settle();
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::copyright));

    viewer->getTextView().scrollToLine (5);
    EXPECT_TRUE (viewer->keyPressed (returnKey()));
    EXPECT_TRUE (closes (licenceTitle));

    viewer = open();
    ASSERT_NE (viewer, nullptr);
    EXPECT_EQ (viewer->getTextView().getFirstLineOnScreen(), 0);
    // Both clicks are posted before any message runs, so the second arrives for a dialog that the
    // first has already dismissed and must do nothing more.
    viewer->getOkButton()->triggerClick();
    viewer->getOkButton()->triggerClick();
    settle();
    EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::copyright));
    EXPECT_TRUE (closes (licenceTitle));
}
} // namespace
