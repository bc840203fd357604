// The keyboard in a real editor window, keys and clicks sent through the window's peer: a click
// leaves no button holding the keys (Return and Space do not click it again, the main screen
// keeps its undo and redo keys), Tab reaches the input box of every value dialog, and the tempo
// dialog lets the keyboard through all its fields and out again.
#include "DialogHostFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "PeerMouse.h"

#include "dialogs/SavePresetDialog.h"
#include "dialogs/TempoTargetDialog.h"
#include "support/EditorFixture.h"
#include "support/SectionTestSupport.h"
#include "support/TopBarAccess.h"

#include <map>

using namespace dialogTesting;

namespace
{
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::KeyPress returnKeyPress (juce::KeyPress::returnKey);
const juce::KeyPress spaceKeyPress (juce::KeyPress::spaceKey, {}, ' ');
const juce::KeyPress undoKeyPress ('z', juce::ModifierKeys::ctrlModifier, 0);
const juce::KeyPress redoKeyPress ('y', juce::ModifierKeys::ctrlModifier, 0);

class ButtonKeys : public EditorFixture
{
protected:
    void SetUp() override
    {
        folders.saveScaleText ("1");
        TestAccess::sharedState (processor).isStartupPending.store (false);
        openEditor();
        mouse = std::make_unique<PeerMouse> (*editor, juce::Point<int> (370, 250));
        editor->toFront (true);
        ASSERT_TRUE (widgetTesting::pumpUntil ([this] { return screen().hasKeyboardFocus (false); }));
    }

    void TearDown() override { mouse.reset(); }

    juce::Component& screen() { return root().getRealtimeScreen(); }
    juce::Component& onScreen (const juce::String& id) { return sectionTesting::child<juce::Component> (screen(), id); }

    juce::Point<float> centreOf (juce::Component& c) { return editor->getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat()); }

    void click (juce::Component& c) { mouse->click (centreOf (c), left); }

    void press (const juce::KeyPress& key)
    {
        mouse->peer().handleKeyPress (key);
        PeerMouse::settle(); // a button's key click arrives through the message queue
    }

    // What a click the keys repeated would change.
    juce::String model() const
    {
        return juce::StringArray { juce::String ((int) processor.state().disableGainReduction.load()), juce::String ((int) processor.state().disableLimiter.load()),
                                   juce::String (processor.state().playbackMode.load()), juce::String ((int) processor.state().UseReverb.load()),
                                   juce::String (render::floatParameter (processor, HostParameter::speed)->get()), TestAccess::undoManager (*editor).getUndoDescriptions().joinIntoString ("|") }
            .joinIntoString (" ");
    }

    std::unique_ptr<PeerMouse> mouse;
};

TEST_F (ButtonKeys, ReturnAndSpaceDoNotClickTheLastClickedButtonAgain)
{
    for (const auto* id : { "gainStageButton", "limiterButton", "chopModeButton", "simpleModeButton" })
    {
        SCOPED_TRACE (id);
        click (onScreen (id));
        const auto afterClick = model();
        EXPECT_TRUE (screen().hasKeyboardFocus (false)) << "the click leaves the focus with the main screen";
        for (int i = 0; i < 3; ++i)
        {
            press (returnKeyPress);
            press (spaceKeyPress);
        }
        EXPECT_EQ (model(), afterClick);
    }

    for (const auto* id : { "reverbButton", "halftimeButton", "workingKeyUpButton" })
    {
        SCOPED_TRACE (id);
        click (topBarAccess::child (root(), id));
        const auto afterClick = model();
        press (returnKeyPress);
        press (spaceKeyPress);
        EXPECT_EQ (model(), afterClick);
        EXPECT_TRUE (screen().hasKeyboardFocus (false));
    }

    click (onScreen ("speedDownArrow"));
    const auto afterClick = model();
    press (returnKeyPress);
    EXPECT_EQ (model(), afterClick);
}

// The information bar lies outside the main screen, so a button there that took the focus would
// take the undo and redo keys with it.
TEST_F (ButtonKeys, UndoAndRedoKeysWorkAfterAClickAnywhere)
{
    auto& speedDownArrow = onScreen ("speedDownArrow");
    click (speedDownArrow);
    ASSERT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -1.0f);

    auto& infobar = root().getInfobar();
    for (auto* clicked : { static_cast<juce::Component*> (&infobar.getVersionButton()), &speedDownArrow,
                           static_cast<juce::Component*> (&infobar.getVersionButton()) })
    {
        click (*clicked);
        const float speed = render::floatParameter (processor, HostParameter::speed)->get();
        press (undoKeyPress);
        EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), speed + 1.0f) << "undone";
        press (redoKeyPress);
        EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), speed) << "redone";
    }
}

// Each value dialog opens with its input box holding the keyboard focus, closed; Tab opens it,
// and what is typed then is what Return saves.
class DialogTab : public DialogHostFixture
{
protected:
    static void type (juce::ComponentPeer& peer, const juce::String& text)
    {
        for (const auto c : text)
            peer.handleKeyPress (juce::KeyPress (static_cast<int> (c), {}, c));
        settle();
    }
};

TEST_F (DialogTab, TabReachesTheInputBoxOfEveryValueDialog)
{
    showEditor();
    // The window manager's focus for the editor's window must not arrive after the first
    // dialog's and take the keys from it.
    TestAccess::sharedState (processor).isStartupPending.store (false);
    ASSERT_TRUE (waitUntil ([this] { return root().getRealtimeScreen().hasKeyboardFocus (true); }));
    struct Case
    {
        DialogRequest flag;
        const char* title;
        bool shiftTab;
        const char* typed;
        std::function<bool()> saved;
    };
    const auto parameterIs = [this] (HostParameter parameter, float value) {
        return [this, parameter, value] { return std::abs (render::floatParameter (processor, parameter)->get() - value) < 1.0e-4f; };
    };
    const Case cases[] = {
        { DialogRequest::manualPitch, "Manual Pitch Edit", false, "5", parameterIs (HostParameter::pitch, 5.0f) },
        { DialogRequest::manualSpeed, "Manual Speed Edit", true, "-5", parameterIs (HostParameter::speed, -5.0f) },
        { DialogRequest::manualChopSpeed, "Manual Chop Speed Edit", false, "-3", parameterIs (HostParameter::speed, -3.0f) },
        { DialogRequest::manualChopPitch, "Manual Chop Pitch Edit", false, "2", parameterIs (HostParameter::pitch, 2.0f) },
        { DialogRequest::manualStretch, "Manual Stretch Edit", false, "0.75", parameterIs (HostParameter::stretch, 0.75f) },
        { DialogRequest::savePreset, "Save Preset", false, "Tabbed",
          [this] { return TestAccess::presetManager (*editor).getPresetFile ("Tabbed", PresetManager::userPresets).existsAsFile(); } },
        // The mode box sits above the input box there, yet the keyboard starts on the input box.
        { DialogRequest::tempoTarget, "Target Tempo", false, "60", parameterIs (HostParameter::speed, -12.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        auto* dialog = request (c.flag, c.title);
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (waitUntil ([dialog] { return dialog->hasKeyboardFocus (true); })) << "the window manager gives the new window the focus";
        auto& peer = *dialog->getPeer();
        peer.handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey, c.shiftTab ? juce::ModifierKeys::shiftModifier : 0, 0));
        settle();
        type (peer, c.typed);
        peer.handleKeyPress (returnKeyPress);
        EXPECT_TRUE (closes (c.title));
        EXPECT_TRUE (c.saved());
    }
}

// The tempo dialog driven by keys alone, as its window receives them. Tab goes from the input
// box to the mode box and back, Return saves from either and Escape cancels from either, and
// no key typed there reaches the editor's history.
class TempoDialogKeys : public DialogTab
{
protected:
    void SetUp() override
    {
        showEditor();
        TestAccess::sharedState (processor).isStartupPending.store (false);
        editor->toFront (true);
        ASSERT_TRUE (dispatchMessagesUntil ([this] { return root().getRealtimeScreen().hasKeyboardFocus (true); }));
        TestAccess::sharedState (processor).originalTempo.store (120.0f);
    }

    // Speed -1 as one step of the history, pitch 0, and the dialog open on them.
    KDTempoTargetDialog* open()
    {
        *render::floatParameter (processor, HostParameter::pitch) = 0.0f;
        *render::floatParameter (processor, HostParameter::speed) = 0.0f;
        TestAccess::undoManager (*editor).clearUndoHistory();
        editor->changeParameter (HostParameter::speed, false, true, -1.0f);
        tick(); // the editor publishes the tempo the dialog starts from
        auto* dialog = request<KDTempoTargetDialog> (DialogRequest::tempoTarget, "Target Tempo");
        if (dialog != nullptr)
            waitUntil ([dialog] { return dialog->hasKeyboardFocus (true); });
        return dialog;
    }

    // Names a key, or else is typed.
    static void pressKeys (juce::ComponentPeer& peer, const juce::StringArray& steps)
    {
        using juce::KeyPress;
        using juce::ModifierKeys;
        const std::map<juce::String, KeyPress> named {
            { "Tab", KeyPress (KeyPress::tabKey) },
            { "Shift+Tab", KeyPress (KeyPress::tabKey, ModifierKeys::shiftModifier, 0) },
            { "Down", KeyPress (KeyPress::downKey) },
            { "Return", KeyPress (KeyPress::returnKey) },
            { "Escape", KeyPress (KeyPress::escapeKey) },
            { "Ctrl+Z", undoKeyPress },
            { "Ctrl+Y", redoKeyPress },
        };
        for (const auto& step : steps)
        {
            if (const auto key = named.find (step); key != named.end())
                peer.handleKeyPress (key->second);
            else
                type (peer, step);
            settle();
        }
    }

    juce::String history() const { return TestAccess::undoManager (*editor).getUndoDescriptions().joinIntoString ("|") + " / " + TestAccess::undoManager (*editor).getRedoDescriptions().joinIntoString ("|"); }
};

TEST_F (TempoDialogKeys, ReturnSavesAndEscapeCancelsFromEitherField)
{
    struct Case
    {
        juce::StringArray keys;
        bool saves;
        float speed, pitch;
    };
    constexpr float redone = -4.980450f; // 90 BPM from 120
    const Case cases[] = {
        { { "Tab", "90", "Tab", "Down", "Return" }, true, redone, -1.0f - redone },
        { { "Tab", "90", "Tab", "Return" }, true, redone, 0.0f },
        { { "Tab", "90", "Tab", "Shift+Tab", "Return" }, true, redone, 0.0f },
        { { "Tab", "90", "Return" }, true, redone, 0.0f },
        { { "Tab", "90", "Escape" }, false, -1.0f, 0.0f },
        { { "Tab", "90", "Tab", "Escape" }, false, -1.0f, 0.0f },
        { { "Tab", "Tab", "Down", "Escape" }, false, -1.0f, 0.0f },
        { { "Escape" }, false, -1.0f, 0.0f },
        { { "Ctrl+Z", "Ctrl+Y", "Tab", "Tab", "Ctrl+Z", "Ctrl+Z", "Return" }, true, -1.0f, 0.0f }, // the start value, 113.26
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keys.joinIntoString (", "));
        auto* dialog = open();
        ASSERT_NE (dialog, nullptr);
        const auto historyBefore = history();
        pressKeys (*dialog->getPeer(), c.keys);

        ASSERT_TRUE (closes ("Target Tempo"));
        EXPECT_NEAR (render::floatParameter (processor, HostParameter::speed)->get(), c.speed, 2.0e-3f);
        EXPECT_NEAR (render::floatParameter (processor, HostParameter::pitch)->get(), c.pitch, 2.0e-3f);
        if (! c.saves)
        {
            EXPECT_EQ (history(), historyBefore) << "nothing reached the editor's history";
            continue;
        }
        editor->undo();
        EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -1.0f) << "the save was one step after the one before it";
        EXPECT_EQ (render::floatParameter (processor, HostParameter::pitch)->get(), 0.0f);
        editor->undo();
        EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);
        EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    }
}

// The mode box shows that Tab brought the keyboard to it: its picture then differs from the one
// without the focus.
TEST_F (TempoDialogKeys, TheModeBoxShowsTheFocus)
{
    auto* dialog = open();
    ASSERT_NE (dialog, nullptr);
    auto& box = *dialog->getModeDropdown();
    const auto picture = [&box] { return box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f); };
    ASSERT_TRUE (dialog->getInput()->hasKeyboardFocus (true)) << "the dialog opens with the keyboard on the tempo";
    const auto withoutFocus = picture();

    pressKeys (*dialog->getPeer(), { "Tab", "Tab" });
    ASSERT_TRUE (box.hasKeyboardFocus (false));
    const auto withFocus = picture();
    EXPECT_FALSE (withFocus.getPixelAt (2, 15) == withoutFocus.getPixelAt (2, 15)) << "a ring inside the outline";

    pressKeys (*dialog->getPeer(), { "Tab" });
    EXPECT_FALSE (box.hasKeyboardFocus (false));
    EXPECT_TRUE (dialog->getInput()->hasKeyboardFocus (true)) << "Tab from the box goes back to the input box";
    EXPECT_TRUE (picture().getPixelAt (2, 15) == withoutFocus.getPixelAt (2, 15));
    pressKeys (*dialog->getPeer(), { "Escape" });
    EXPECT_TRUE (closes ("Target Tempo"));
}
} // namespace
