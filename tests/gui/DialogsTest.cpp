// The dialog host on a shown editor: requests open and close dialogs at its polls, the frame's
// layout, faces and keys, and what the five manual value dialogs write.
#include "DialogHostFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "PeerMouse.h"

#include "dialogs/DialogsSection.h"
#include "dialogs/ManualValueDialogs.h"
#include "screens/RealtimeScreen.h"

using namespace dialogTesting;

namespace
{
// Most tests take a dialog from one table, raise its request flag, wait for the host to show it at
// a poll, work its input and buttons, and then read the parameter, the undo history and the flag.
// The flag in the processor is what ties the parts together: a dialog is there while its flag is
// raised and closes once Save, Cancel or the test itself withdraws it. The editor has to be shown
// before a dialog can appear, and the message loop has to run between an action and its check.
struct ManualDialogCase
{
    DialogRequest flag;
    const char* title;
    const char* message;
    const char* caption;
    const char* inputId;
    const char* cancelId;
    const char* saveId;
};

// The order of the rows matters, because the references below pick them by index. A new row
// belongs at the end, or the indices have to change with it.
const ManualDialogCase manualDialogs[] = {
    { DialogRequest::manualSpeed, "Manual Speed Edit", "Specify the desired speed in semitones.",
      "New Speed (Semitones)", "manualSpeedInput", "manualSpeedCancelButton", "manualSpeedSaveButton" },
    { DialogRequest::manualPitch, "Manual Pitch Edit", "Specify the desired pitch in semitones.",
      "New Pitch (Semitones)", "manualPitchInput", "manualPitchCancelButton", "manualPitchSaveButton" },
    { DialogRequest::manualChopSpeed, "Manual Chop Speed Edit", "Specify the desired chop speed in semitones.",
      "New Chop Speed (Semitones)", "manualChopSpeedInput", "manualChopSpeedCancelButton", "manualChopSpeedSaveButton" },
    { DialogRequest::manualChopPitch, "Manual Chop Pitch Edit", "Specify the desired chop pitch in semitones.",
      "New Chop Pitch (Semitones)", "manualChopPitchInput", "manualChopPitchCancelButton", "manualChopPitchSaveButton" },
    { DialogRequest::manualStretch, "Manual Stretch Edit", "Specify the desired stretch factor, from 0.50 to 1.00.",
      "New Stretch (Factor)", "manualStretchInput", "manualStretchCancelButton", "manualStretchSaveButton" },
};

// These are references and not copies, since plainValue recognises a dialog by the address of its
// row.
const ManualDialogCase& speedDialog = manualDialogs[0];
const ManualDialogCase& pitchDialog = manualDialogs[1];
const ManualDialogCase& chopSpeedDialog = manualDialogs[2];
const ManualDialogCase& chopPitchDialog = manualDialogs[3];
const ManualDialogCase& stretchDialog = manualDialogs[4];

class Dialogs : public DialogHostFixture
{
protected:

    // Gives null if the dialog never appears, so callers check the result before they use it. The
    // host owns the dialog, and the pointer is dead once the request is withdrawn and the dialog
    // closes.
    juce::AlertWindow* open (const ManualDialogCase& c) { return request (c.flag, c.title); }

    // Hides the base fixture's version, which takes a title, so the call inside has to name the
    // base class.
    static bool closes (const ManualDialogCase& c) { return DialogHostFixture::closes (c.title); }

    // Types into the dialog's input as a user would and confirms with Return.
    static void typeAndConfirm (juce::AlertWindow& dialog, const ManualDialogCase& c, const juce::String& typed)
    {
        auto* input = child<DialogTextInput> (dialog, c.inputId);
        ASSERT_NE (input, nullptr);
        input->showEditor();
        auto* textEditor = input->getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        typeReplacingAll (*textEditor, typed);
        // The dialog has to receive the typed text before Return confirms it. Return then closes
        // the editor, so textEditor must not be used after that.
        settle();
        textEditor->keyPressed (returnKey());
        settle();
    }

    // The chop dialogs edit the same parameters as the plain ones, so both pitch rows read pitch,
    // and both speed rows read speed. Rows are compared by address, and a copied row would fall
    // through to speed.
    float plainValue (const ManualDialogCase& c) const
    {
        if (&c == &stretchDialog)
            return render::floatParameter (processor, HostParameter::stretch)->get();
        if (&c == &pitchDialog || &c == &chopPitchDialog)
            return render::floatParameter (processor, HostParameter::pitch)->get();
        return render::floatParameter (processor, HostParameter::speed)->get();
    }
};

TEST_F (Dialogs, AFrameIsFiveHundredWideWithItsChildrenAtFixedPlacesAndFaces)
{
    showEditor();
    auto* dialog = open (speedDialog);
    ASSERT_NE (dialog, nullptr);
    settle();

    // The height is taken from the dialog, and the places are counted up from its bottom edge,
    // where the buttons and the input sit.
    const int h = dialog->getHeight();
    EXPECT_EQ (dialog->getWidth(), 500) << "the base layout proposes more for a 430-wide input";
    // The buttons mirror each other: Cancel spans 34 to 245, Save 255 to 466, which leaves 34 px
    // on the right of 500 as well. The 430 px input starts at 35 and so ends 35 px before the
    // right edge.
    EXPECT_EQ (child (*dialog, speedDialog.cancelId)->getBounds(), juce::Rectangle<int> (34, h - 41, 211, 26));
    EXPECT_EQ (child (*dialog, speedDialog.saveId)->getBounds(), juce::Rectangle<int> (255, h - 41, 211, 26));
    EXPECT_EQ (child (*dialog, speedDialog.inputId)->getPosition(), juce::Point<int> (35, h - 115));

    const auto picture = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
    // Samples lie 5 or 6 px in from a button's left edge and 3 px below its top, so they hit the
    // plain face and not the label.
    EXPECT_EQ (pixel (picture, 260, h - 38), juce::Colour (0xFF000000)) << "Save";
    EXPECT_EQ (pixel (picture, 40, h - 38), juce::Colour (0xFFFFFFFF)) << "Cancel";
    EXPECT_EQ (pixel (picture, 34, h - 28), juce::Colour (0xFF000000)) << "Cancel's outline";

    writeArtefact (picture, "dialog-manual-speed.png");

    // Hover: the pointer over each button shows its hover face.
    auto& peer = *dialog->getPeer();
    // Sends a move without buttons to the dialog's own peer, lets the hover arrive and takes a new
    // picture, as the earlier one still shows the normal faces.
    const auto hoverColourAt = [&] (juce::Point<int> point) {
        PeerMouse::send (peer, point.toFloat(), {});
        settle();
        return pixel (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f), point.x, point.y);
    };
    EXPECT_EQ (hoverColourAt ({ 260, h - 38 }), juce::Colour (0xFF2A2A2A));
    EXPECT_EQ (hoverColourAt ({ 40, h - 38 }), juce::Colour (0xFFD4D4D4));
    // A point outside the window, so that the pointer no longer rests on a button.
    PeerMouse::send (peer, { -20.0f, -20.0f }, {});
}

TEST_F (Dialogs, AFrameFollowsTheEditorsLargerScale)
{
    // Has to be saved before the editor opens, as the scale is read from the settings folder.
    folders.saveScaleText ("1.5");
    showEditor();
    if (editor->appliedScale() != 1.5f)
        GTEST_SKIP() << "the display is too small for the larger scale";

    auto* dialog = open (speedDialog);
    ASSERT_NE (dialog, nullptr);
    settle();
    // The dialog keeps its own 500 units, and only its window on the display grows: 500 * 1.5 =
    // 750.
    EXPECT_EQ (dialog->getWidth(), 500);
    EXPECT_EQ (dialog->getPeer()->getBounds().getWidth(), 750);
}

struct KeyCase
{
    const char* name;
    juce::KeyPress key;
    // What keyPressed returns for this key. It is the same in all three states of Save, so a plain
    // Return is swallowed even when there is nothing to click.
    bool consumedWithSave;
    // Whether the key runs Save, which also needs the button to be visible and enabled.
    bool clicksSave;
};

// Tries five keys against three states of Save. Of these 15 combinations only a plain Return with
// an available button saves, and it saves once.
TEST_F (Dialogs, ReturnWithoutModifiersClicksAnAvailableSaveAndEscapeDoesNothing)
{
    showEditor();
    const KeyCase keys[] = {
        { "Return", returnKey(), true, true },
        { "Shift+Return", returnKey (juce::ModifierKeys::shiftModifier), false, false },
        { "Ctrl+Return", returnKey (juce::ModifierKeys::ctrlModifier), false, false },
        { "Alt+Return", returnKey (juce::ModifierKeys::altModifier), false, false },
        { "Escape", escapeKey(), false, false },
    };
    enum class SaveState { visible, hidden, disabled };

    for (const auto& key : keys)
        for (auto state : { SaveState::visible, SaveState::hidden, SaveState::disabled })
        {
            SCOPED_TRACE (juce::String (key.name) + " with Save " + juce::String ((int) state));
            // Built here and not by the host, so no poll closes it and onSave does nothing but
            // count. Each combination gets a fresh dialog.
            KDManualSpeedEditDialog dialog (editor.get());
            int saves = 0;
            dialog.onSave = [&saves] (float) { ++saves; };
            // An AlertWindow may otherwise take Escape itself and leave its modal state.
            dialog.setEscapeKeyCancels (false);
            dialog.createComponents();
            dialog.createButtons();
            // The last argument keeps the modal manager from deleting the dialog, which lives on
            // the stack.
            dialog.enterModalState (false, nullptr, false);
            // The state of Save is set only now, since the button exists only after createButtons.
            dialog.getSaveButton()->setVisible (state != SaveState::hidden);
            dialog.getSaveButton()->setEnabled (state != SaveState::disabled);

            const bool consumed = dialog.keyPressed (key.key);
            settle();
            const bool plainReturn = key.consumedWithSave;
            EXPECT_EQ (consumed, plainReturn) << "a plain Return is consumed whatever Save's state";
            EXPECT_EQ (saves, key.clicksSave && state == SaveState::visible ? 1 : 0);
            EXPECT_TRUE (dialog.isCurrentlyModal (false)) << "the dialog stays";
            // Ends the modal state before the dialog goes out of scope.
            dialog.exitModalState (0);
        }
}

TEST_F (Dialogs, ARequestOpensItsDialogAtAPollAndItsWithdrawalClosesIt)
{
    showEditor();
    auto* dialog = open (speedDialog);
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal (false));

    // Withdraws the request without touching a button, so only the host's poll can be what closes
    // the dialog.
    processor.windowRequests().takeDialogRequest (speedDialog.flag);
    EXPECT_TRUE (closes (speedDialog));

    // The flag is down now, and a counted state change must not be taken for a request.
    processor.countStateChange();
    settle();
    for (const auto& c : manualDialogs)
        EXPECT_EQ (findDialogOnDesktop (c.title), nullptr) << "a counter change alone opens nothing";
}

TEST_F (Dialogs, TwoRequestsInOnePollOpenBothTheLaterInFront)
{
    showEditor();
    // Both flags go up without the message loop running in between, so a single poll meets them
    // together.
    processor.windowRequests().requestDialog (speedDialog.flag);
    processor.windowRequests().requestDialog (pitchDialog.flag);
    ASSERT_TRUE (waitUntil ([] { return findDialogOnDesktop ("Manual Speed Edit") != nullptr
                                     && findDialogOnDesktop ("Manual Pitch Edit") != nullptr; }));
    // Index 0 is the frontmost modal component.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getModalComponent (0), findDialogOnDesktop ("Manual Pitch Edit"));
}

TEST_F (Dialogs, ARequestRaisedWhileNoEditorIsOpenShowsAtTheFirstPollWithTheCurrentValue)
{
    *render::floatParameter (processor, HostParameter::speed) = -3.5f;
    processor.windowRequests().requestDialog (speedDialog.flag);
    showEditor();
    EXPECT_EQ (findDialogOnDesktop (speedDialog.title), nullptr) << "the constructor's pass opens nothing";
    ASSERT_TRUE (waitUntil ([] { return findDialogOnDesktop ("Manual Speed Edit") != nullptr; }));

    // The host goes with the editor and takes its dialog along, while the flag stays raised in the
    // processor for the next editor to find.
    editor.reset();
    EXPECT_EQ (findDialogOnDesktop (speedDialog.title), nullptr);
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (speedDialog.flag)) << "the request outlives the window";

    *render::floatParameter (processor, HostParameter::speed) = -6.0f;
    showEditor();
    ASSERT_TRUE (waitUntil ([] { return findDialogOnDesktop ("Manual Speed Edit") != nullptr; }));
    auto* input = child<DialogTextInput> (*findDialogOnDesktop (speedDialog.title), speedDialog.inputId);
    ASSERT_NE (input, nullptr);
    // The dialog is built anew from the current value, not from the -3.5 the first one showed, and
    // a whole number appears without decimals.
    EXPECT_EQ (input->getText(), "-6");
}

// Covers both ways a held dialog can go after something else has ended its modal state: by
// withdrawing the request, and by destroying the editor.
TEST_F (Dialogs, ADialogWhoseModalStateWasCancelledElsewhereIsDeletedOnce)
{
    showEditor();
    ASSERT_NE (open (speedDialog), nullptr);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    settle();
    processor.windowRequests().takeDialogRequest (speedDialog.flag);
    EXPECT_TRUE (closes (speedDialog));

    ASSERT_NE (open (pitchDialog), nullptr);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    settle();
    editor.reset(); // deletes the held dialog; the modal manager must not have deleted it already
    // Runs whatever deletion the modal manager may have queued, so that a second delete would
    // happen inside the test.
    settle();
    EXPECT_EQ (findDialogOnDesktop (pitchDialog.title), nullptr);
}

TEST_F (Dialogs, TwoSaveActivationsBeforeAPollMakeOneUndoStep)
{
    showEditor();
    auto* dialog = open (speedDialog);
    ASSERT_NE (dialog, nullptr);
    auto* save = child<juce::Button> (*dialog, speedDialog.saveId);
    // triggerClick only posts a message, so both clicks and the Return below are made while the
    // dialog is still there, before any poll has run.
    save->triggerClick();
    save->triggerClick();
    dynamic_cast<DialogFrame&> (*dialog).keyPressed (returnKey());
    settle();
    ASSERT_TRUE (TestAccess::undoManager (*editor).canUndo());
    // After a single undo the history must be empty, so the three activations made one step
    // together.
    TestAccess::undoManager (*editor).undo();
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
}

TEST_F (Dialogs, EachManualDialogShowsItsTextsAndIds)
{
    showEditor();
    for (const auto& c : manualDialogs)
    {
        SCOPED_TRACE (c.title);
        auto* dialog = open (c);
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getDescription(), juce::String (c.title) + ". " + c.message) << "the window describes itself by title and message";
        auto* input = child<DialogTextInput> (*dialog, c.inputId);
        ASSERT_NE (input, nullptr);
        EXPECT_EQ (input->getCaption(), c.caption);
        EXPECT_NE (child<SvgButton> (*dialog, c.cancelId), nullptr);
        EXPECT_NE (child<SvgButton> (*dialog, c.saveId), nullptr);
        // Withdrawn and closed before the next row, so that no two dialogs are open at once.
        processor.windowRequests().takeDialogRequest (c.flag);
        EXPECT_TRUE (closes (c));
    }
}

struct TypedCase
{
    // Points into the table, so that plainValue still recognises the row by its address.
    const ManualDialogCase* dialog;
    const char* typed;
    float expected;
};

TEST_F (Dialogs, TypedTextBecomesTheParameterValueWithinItsRange)
{
    showEditor();
    // Inside the speed range and unlike the results of the other speed cases, so text that is not
    // a number or is empty can be seen to leave the value alone.
    const float startSpeed = -1.5f;
    // Values are held to the parameter's range: 5 becomes 0 and -20 becomes -12 for speed, 20
    // becomes 12 for pitch, 2 becomes 1 for stretch. A comma counts as a decimal point, so
    // \"-7,5\" gives -7.5, and \"0,25\" is read as 0.25 and then raised to 0.5.
    const TypedCase cases[] = {
        { &speedDialog, "5", 0.0f },       { &speedDialog, "-20", -12.0f },  { &speedDialog, "-7,5", -7.5f },
        { &speedDialog, "abc", startSpeed }, { &speedDialog, "", startSpeed },
        { &pitchDialog, "20", 12.0f },     { &chopPitchDialog, "20", 12.0f }, { &chopSpeedDialog, "-4", -4.0f },
        { &stretchDialog, "2", 1.0f },     { &stretchDialog, "0,25", 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dialog->title) + " typed \"" + c.typed + "\"");
        *render::floatParameter (processor, HostParameter::speed) = startSpeed;
        auto* dialog = open (*c.dialog);
        ASSERT_NE (dialog, nullptr);
        typeAndConfirm (*dialog, *c.dialog, c.typed);
        EXPECT_TRUE (closes (*c.dialog));
        // Read after the dialog has closed, by which time Save has done its work.
        EXPECT_FLOAT_EQ (plainValue (*c.dialog), c.expected);
    }
}

TEST_F (Dialogs, AnUntouchedSaveAppliesTheShownStartTextAsOneForwardingStep)
{
    showEditor();
    *render::floatParameter (processor, HostParameter::pitch) = -11.12345f;
    // Both flags are lowered first, so that finding them raised later can only be the work of
    // Save.
    TestAccess::sharedState (processor).isPresetDirty.store (false);
    TestAccess::sharedState (processor).forwardRequested.store (false);
    auto* dialog = open (pitchDialog);
    ASSERT_NE (dialog, nullptr);
    // The input shows four decimals, so -11.12345 appears as -11.1235. Save reads that text, not
    // the parameter, and therefore changes the value slightly and records a step although nothing
    // was typed.
    EXPECT_EQ (child<DialogTextInput> (*dialog, pitchDialog.inputId)->getText(), "-11.1235");

    child<juce::Button> (*dialog, pitchDialog.saveId)->triggerClick();
    settle();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::pitch)->get(), -11.1235f);
    EXPECT_EQ (TestAccess::undoManager (*editor).getUndoDescription(), "Pitch Change");
    EXPECT_TRUE (processor.state().forwardRequested.load());
    EXPECT_TRUE (processor.state().isPresetDirty.load());
    EXPECT_FALSE (processor.windowRequests().isDialogRequested (pitchDialog.flag));
    EXPECT_TRUE (closes (pitchDialog));

    struct Named
    {
        const ManualDialogCase* dialog;
        const char* step;
    };
    // For the other two kinds only the name of the undo step is checked. Saving unchanged text
    // still records one.
    for (const auto& named : { Named { &speedDialog, "Speed Change" }, Named { &stretchDialog, "Stretch Change" } })
    {
        auto* shown = open (*named.dialog);
        ASSERT_NE (shown, nullptr);
        child<juce::Button> (*shown, named.dialog->saveId)->triggerClick();
        settle();
        EXPECT_EQ (TestAccess::undoManager (*editor).getUndoDescription(), named.step);
        EXPECT_TRUE (closes (*named.dialog));
    }
}

// Escape in the input discards the typed -7 and reports the start text again, so the dialog saves
// -2 and not the last thing typed.
TEST_F (Dialogs, EscapeAfterTypingBringsBackTheStartValueForSave)
{
    showEditor();
    *render::floatParameter (processor, HostParameter::speed) = -2.0f;
    auto* dialog = open (speedDialog);
    ASSERT_NE (dialog, nullptr);
    auto* input = child<DialogTextInput> (*dialog, speedDialog.inputId);
    input->showEditor();
    typeReplacingAll (*input->getCurrentTextEditor(), "-7");
    settle();
    input->getCurrentTextEditor()->keyPressed (escapeKey());
    settle();
    EXPECT_NE (findDialogOnDesktop (speedDialog.title), nullptr) << "Escape never closes a dialog";
    // Save is clicked with the editor already closed, so it has only the reported text to go by.
    child<juce::Button> (*dialog, speedDialog.saveId)->triggerClick();
    settle();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -2.0f);
}

TEST_F (Dialogs, CancelOnlyWithdrawsTheRequest)
{
    showEditor();
    *render::floatParameter (processor, HostParameter::stretch) = 0.8f;
    auto* dialog = open (stretchDialog);
    ASSERT_NE (dialog, nullptr);
    auto* input = child<DialogTextInput> (*dialog, stretchDialog.inputId);
    input->showEditor();
    typeReplacingAll (*input->getCurrentTextEditor(), "0.6");
    // Lets the dialog receive 0.6, so that Cancel has a changed value to throw away.
    settle();
    // Taken after the typing, so that any difference below comes from Cancel alone.
    const auto counter = processor.state().stateChangeCounter.load();
    child<juce::Button> (*dialog, stretchDialog.cancelId)->triggerClick();
    settle();
    // Cancel lowers the flag, and the host then closes the dialog at a poll. Parameter, undo
    // history and change counter all stay as they were.
    EXPECT_FALSE (processor.windowRequests().isDialogRequested (stretchDialog.flag));
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 0.8f);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counter);
    EXPECT_TRUE (closes (stretchDialog));
}
} // namespace
