// The Chop and Stretch panels in the editor's real window, driven through its peer as the
// windowing system would: dragging, Alt+click and right presses on the stretch slider, the
// stretch value button's menu, the selector's hover and press, and the smoothing disc's edge.
#include "PeerMouse.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "sections/ChopSection.h"
#include "sections/SelectableColours.h"
#include "support/EditorFixture.h"
#include "support/SectionTestSupport.h"

using namespace sectionTesting;
using widgetTesting::pumpUntil;

namespace
{
// Each test opens the editor over a chosen point, plays pointer events into its peer and compares
// the parameter, the undo history, the hint and the host's notices with what the gesture should
// leave behind. openWindow has to come first, because the mouse and the checks all work on the
// editor it opens. Sliders, hints and menus follow at the message loop's pace, so a test settles
// or pumps between a gesture and the checks that depend on it. The processor's state and
// parameters are what the panels and the tests share.
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

// Adds a peer-driven mouse to the editor fixture. Positions in the tests are whole-editor pixels,
// so they hold only at scale 1 and with the panel that openWindow's mode selects.
class ChopStretchWindow : public EditorFixture
{
protected:
    // The editor at scale 1, so that peer positions are editor positions, in `mode`, with
    // `pointUnderPointer` under the display's pointer.
    void openWindow (int mode, juce::Point<int> pointUnderPointer)
    {
        // The scale, the startup flag and the mode are all stored before openEditor, so the editor
        // finds them in place when it is built.
        folders.saveScaleText ("1");
        TestAccess::sharedState (processor).isStartupPending.store (false);
        TestAccess::sharedState (processor).playbackMode.store (mode);
        openEditor();
        listenToHost();
        mouse = std::make_unique<PeerMouse> (*editor, pointUnderPointer);
        // ASSERT macros return from the function they stand in, which is why this helper has to
        // return void.
        ASSERT_TRUE (pumpUntil ([this] { return root().getRealtimeScreen().isShowing(); }));
        ASSERT_TRUE (dispatchUntilFastTimersHaveRun (50)) << "the message thread's timers never ran";
    }

    // Runs while the base fixture still holds the editor. Menus go first, since a menu is a
    // desktop window of its own that could outlive a failed test, and then the mouse, which was
    // built from the editor.
    ~ChopStretchWindow() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        mouse.reset();
    }

    juce::Component& screen() { return root().getRealtimeScreen(); }

    // Sets the factor as a host would: setValueNotifyingHost takes a value from 0 to 1, so the
    // factor is converted first. It then waits for the panel's poll, because a press before that
    // would meet the thumb at its old place.
    void setStretch (float factor)
    {
        render::floatParameter (processor, HostParameter::stretch)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::stretch)->convertTo0to1 (factor));
        EXPECT_TRUE (dispatchUntilFastTimersHaveRun (50)) << "the panel's poll, which moves the slider, never ran";
    }

    // The stretch slider's x in the editor for a factor: its track runs 193 pixels from 8 px in.
    static float stretchX (float factor) { return 81.0f + 8.0f + (factor - 0.5f) / 0.5f * 193.0f; }

    // Null until openWindow has run, since it needs an open editor.
    std::unique_ptr<PeerMouse> mouse;
};

// Follows one drag from 1.0 down to 0.6 and checks the two sides of it separately: many live
// writes while the button is down, then a single undo step on release.
TEST_F (ChopStretchWindow, StretchDragPreviewsInOneGestureAndCommitsOneStep)
{
    // The thumb starts at the right end of the track: 81 + 8 + (1.0 - 0.5) / 0.5 * 193 = 282. The
    // drag's end at 0.6 is x = 89 + 0.2 * 193 = 127.6.
    const juce::Point<float> thumb { stretchX (1.0f), 382.0f };
    openWindow (PlaybackMode::stretch, thumb.toInt());
    const int counterBefore = processor.state().stateChangeCounter.load();
    const auto stretchIndex = render::floatParameter (processor, HostParameter::stretch)->getParameterIndex();
    // Counts only the writes to the stretch parameter, so that a notice for another parameter
    // cannot change the sum.
    const auto stretchWrites = [this, stretchIndex] {
        return std::count_if (notices.writes.begin(), notices.writes.end(), [stretchIndex] (const auto& w) { return w.index == stretchIndex; });
    };

    mouse->moveTo (thumb);
    mouse->press (thumb, left);
    // Eight moves, from 0.95 to 0.60. The bound is 0.59 because repeated subtraction leaves a
    // rounding error, and a bound of 0.60 could drop or keep the last step by chance.
    for (float factor = 0.95f; factor > 0.59f; factor -= 0.05f)
        mouse->moveTo ({ stretchX (factor), 382.0f }, left);
    // Lands on 0.6 computed afresh, without the loop's accumulated rounding, so the value can be
    // checked to within a millionth.
    mouse->moveTo ({ stretchX (0.6f), 382.0f }, left);
    // Taken before the release, so that the commit's own count can be told apart from the
    // previews. With eight previews the counter stands 8 higher here and 9 higher after the
    // release.
    const auto previews = stretchWrites();
    EXPECT_NEAR (render::floatParameter (processor, HostParameter::stretch)->get(), 0.6f, 1.0e-6f) << "the parameter follows the drag";
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counterBefore + previews) << "one count per preview";
    mouse->release ({ stretchX (0.6f), 382.0f });
    PeerMouse::settle();

    // The drag sends nine moves, and the test asks only that at least five of them wrote the
    // parameter, not for an exact number.
    EXPECT_GE (previews, 5);
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counterBefore + previews + 1) << "and one for the commit";
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Stretch Change"));
    EXPECT_EQ (notices.gestureBegins, 1);
    EXPECT_EQ (notices.gestureEnds, 1);
    EXPECT_FALSE (processor.state().forwardRequested.load());
    EXPECT_EQ (editor->hint(), "The current stretch is set to 0.60x. The audio plays at 0.60x speed while keeping its pitch.")
        << "the release leaves the final value's hint";
    // One undo has to jump over all previews back to the value from before the press, and one redo
    // has to return to the end of the drag.
    TestAccess::undoManager (*editor).undo();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 1.0f);
    TestAccess::undoManager (*editor).redo();
    EXPECT_NEAR (render::floatParameter (processor, HostParameter::stretch)->get(), 0.6f, 1.0e-6f);

    // A drag that comes back to where it began records nothing and still closes its gesture.
    EXPECT_TRUE (dispatchUntilFastTimersHaveRun (50)) << "the message thread's timers never ran";
    // The first drag's step would make canUndo true, so the history is emptied before the second
    // drag.
    TestAccess::undoManager (*editor).clearUndoHistory();
    // The gesture counts run on from the first drag, so the second one is measured against their
    // present values.
    const int begins = notices.gestureBegins;
    const int ends = notices.gestureEnds;
    // After the redo the thumb stands at 0.6. The drag starts there, goes out to 0.8 and returns
    // to the same point.
    const juce::Point<float> start { stretchX (0.6f), 382.0f };
    mouse->press (start, left);
    mouse->moveTo ({ stretchX (0.8f), 382.0f }, left);
    mouse->moveTo (start, left);
    mouse->release (start);
    PeerMouse::settle();
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (notices.gestureBegins, begins + 1);
    EXPECT_EQ (notices.gestureEnds, ends + 1);
}

TEST_F (ChopStretchWindow, AltClickAndRightPressReturnTheStretchToNormalSpeed)
{
    // At 0.55 the pointer is at x = 108.3, well away from the thumb at each start value, for
    // example 166.2 at 0.7. A press that moved the thumb to the pointer would therefore show as a
    // value near 0.55.
    const juce::Point<float> onTrack { stretchX (0.55f), 382.0f };
    openWindow (PlaybackMode::stretch, onTrack.toInt());
    struct Press
    {
        float start;
        juce::ModifierKeys buttons;
        // Expected undo steps: 1 when the press changes the factor, 0 when the stretch is already
        // at 1.0.
        int steps;
    };
    const Press presses[] = {
        { 0.7f, left.withFlags (juce::ModifierKeys::altModifier), 1 },
        { 0.8f, right, 1 },
        { 1.0f, right, 0 },
        { 1.0f, left.withFlags (juce::ModifierKeys::altModifier), 0 },
    };
    for (const auto& press : presses)
    {
        setStretch (press.start);
        TestAccess::undoManager (*editor).clearUndoHistory();
        // Emptied so that the wait for a non-empty hint below cannot be satisfied by the previous
        // case's text.
        editor->setHint ({});
        mouse->moveTo (onTrack);
        mouse->press (onTrack, press.buttons);
        // Checked while the button is still down, since it is the press that resets, not the
        // release.
        EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 1.0f) << press.start;
        EXPECT_EQ (TestAccess::undoManager (*editor).getUndoDescriptions().size(), press.steps) << press.start;
        ASSERT_TRUE (pumpUntil ([this] { return editor->hint().isNotEmpty(); })) << "the hint 5 ms later";
        EXPECT_EQ (editor->hint(), "The current stretch is set to 1.00x. The audio plays at 1.00x speed while keeping its pitch.");
        mouse->release (onTrack);
        PeerMouse::settle();
        EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 1.0f) << "the thumb never went to the pointer";
    }
}

// Picks the lower item of the value button's menu through the menu's own peer and checks that the
// reset goes to the stretch's normal speed.
TEST_F (ChopStretchWindow, StretchValueButtonsResetValueGoesToNormalSpeed)
{
    const juce::Point<float> onButton { 186.0f, 329.0f };
    openWindow (PlaybackMode::stretch, onButton.toInt());
    setStretch (0.7f);
    TestAccess::undoManager (*editor).clearUndoHistory();

    // The menu closes itself at once unless a component of the program holds the focus.
    editor->toFront (true);
    mouse->moveTo (onButton);
    mouse->press (onButton, right);
    mouse->release (onButton);

    juce::Component* menu = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    // The menu is found as a showing desktop window with a peer that is not the editor. The loop
    // does not stop at the first match, so the last such window wins.
    ASSERT_TRUE (pumpUntil ([&] {
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != editor.get() && c->isShowing() && c->getPeer() != nullptr)
                menu = c;
        return menu != nullptr;
    }));

    juce::Component* lowest = nullptr; // "Reset Value", below "Edit Value"
    for (auto* item : menu->getChildren())
        if (item->isVisible() && (lowest == nullptr || item->getY() > lowest->getY()))
            lowest = item;
    ASSERT_NE (lowest, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // a menu ignores releases at first
    const auto itemCentre = lowest->getBounds().getCentre().toFloat();
    auto& menuPeer = *menu->getPeer();
    // The item's bounds are relative to the menu, so their centre can be sent to the menu's peer
    // as it is. The pointer arrives and settles before the press, which gives the menu time to
    // take the item as the one under the pointer.
    PeerMouse::moveDisplayPointerAndSend (menuPeer, itemCentre, {});
    PeerMouse::settle();
    PeerMouse::send (menuPeer, itemCentre, left);
    PeerMouse::send (menuPeer, itemCentre, {});

    // The choice takes effect through the message loop, so the test waits for the undo step before
    // it reads the value.
    ASSERT_TRUE (pumpUntil ([this] { return TestAccess::undoManager (*editor).canUndo(); }));
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 1.0f) << "normal speed, not 0";
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Stretch Change"));
    EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::manualStretch));
}

TEST_F (ChopStretchWindow, SelectorShadesAndPicksTheWedgeUnderThePointer)
{
    const juce::Point<float> onEighth { 23.0f + 41.24f, 309.0f + 59.82f };
    openWindow (PlaybackMode::chop, onEighth.toInt());
    auto& selector = child<ChopWindowOvalSelector> (screen(), "chopWindowSelector");
    const auto hand = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);

    mouse->moveTo (onEighth);
    PeerMouse::settle();
    EXPECT_EQ (selector.getMouseCursor(), hand);
    // The sampled pixel lies away from the pointer, which is near (64, 369), so it shows that the
    // wedge is shaded and not just the spot under the pointer.
    EXPECT_EQ (widgetTesting::snapshot (*editor).getPixelAt (90, 375), SelectableColours::hovered);
    EXPECT_EQ (editor->hint(), "Set Chop window to 1/8. Derived from original set tempo 120.00 BPM.");

    mouse->press (onEighth, left);
    mouse->moveTo ({ onEighth.x + 60.0f, onEighth.y }, left); // a drag picks nothing else
    mouse->release ({ onEighth.x + 60.0f, onEighth.y });
    PeerMouse::settle();
    EXPECT_EQ (processor.state().chopLengthId.load(), 2);
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Chop Length Change"));

    // Right presses and presses on the current wedge do nothing.
    mouse->moveTo (onEighth);
    mouse->press (onEighth, right);
    mouse->release (onEighth);
    mouse->press (onEighth, left);
    mouse->release (onEighth);
    PeerMouse::settle();
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)).size(), 1);

    // Leaves the selector so that the hover ends. The hint has to clear, and the wedge shows its
    // selected colour, which the hover colour would otherwise cover.
    mouse->moveTo ({ 5.0f, 300.0f });
    PeerMouse::settle();
    EXPECT_TRUE (editor->hint().isEmpty());
    EXPECT_EQ (widgetTesting::snapshot (*editor).getPixelAt (90, 375), SelectableColours::selected) << "now the current wedge";
}

TEST_F (ChopStretchWindow, SmoothingDiscTakesOnlyPressesInsideItsCircle)
{
    const juce::Point<float> discCentre { 209.0f, 324.0f };
    openWindow (PlaybackMode::chop, discCentre.toInt());
    TestAccess::undoManager (*editor).clearUndoHistory();

    // 11 px left of and above the centre, so about 15.6 px away from it: the disc's circle does
    // not reach this far.
    const juce::Point<float> boxCorner { 198.0f, 313.0f };
    mouse->moveTo (boxCorner);
    mouse->press (boxCorner, left);
    mouse->release (boxCorner);
    // The right press comes last and leaves the pointer on the disc, so the hint read below is the
    // disc's own and still names the unchanged preset.
    mouse->moveTo (discCentre);
    mouse->press (discCentre, right);
    mouse->release (discCentre);
    PeerMouse::settle();
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo()) << "the corner and a right press do nothing";
    EXPECT_EQ (editor->hint(), "Window smoothing: Default (6 ms). Click to change.");

    mouse->press (discCentre, left);
    mouse->release (discCentre);
    PeerMouse::settle();
    EXPECT_FLOAT_EQ (processor.state().chopSmoothMs.load(), 40.0f);
    EXPECT_EQ (editor->hint(), "Window smoothing: High (40 ms). Click to change.") << "the hint under the pointer names the new preset";
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Chop Smooth Change"));
}

TEST_F (ChopStretchWindow, ChopSliderReleaseLeavesTheFinalValuesHint)
{
    const juce::Point<float> onTrack { 300.0f, 382.0f };
    openWindow (PlaybackMode::chop, onTrack.toInt());
    mouse->moveTo (onTrack);
    ASSERT_TRUE (pumpUntil ([this] { return editor->hint().startsWith ("The chop speed is set to"); }));

    mouse->press (onTrack, left);
    mouse->moveTo ({ 330.0f, 382.0f }, left);
    mouse->release ({ 330.0f, 382.0f });
    // Built from the parameter after the release, with two decimals as in the hint. Only the start
    // of the hint is compared, so any text after it does not matter.
    const auto finalHint = "The chop speed is set to " + juce::String (render::floatParameter (processor, HostParameter::speed)->get(), 2) + " semitones.";
    EXPECT_TRUE (pumpUntil ([&] { return editor->hint().startsWith (finalHint); })) << editor->hint();
    // The hint is checked again after more timer runs, because a late update could still replace
    // the right text with an older one.
    EXPECT_TRUE (dispatchUntilFastTimersHaveRun (60)) << "the message thread's timers never ran";
    EXPECT_TRUE (editor->hint().startsWith (finalHint)) << "it stays";
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Speed Change"));
}
} // namespace
