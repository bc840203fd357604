// The Simple-mode panel and the mode strip in a real editor window, driven through its peer:
// slider drags, presses and the wheel, the value buttons' menu, and what the pointer lights.
#include "PeerMouse.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "PopupMenuWindow.h"

#include "support/EditorFixture.h"
#include "processor/StateTree.h"
#include "support/SectionTestSupport.h"

using namespace sectionTesting;

namespace
{
// Mouse events enter at the editor window's peer and are followed to where they end: the
// parameter, the writes and gestures the host hears, the undo history, the hint line and the
// painted pixels. The fixture opens the editor and starts recording the host's side in notices,
// and tests place the pointer by turning a slider value into an x. Parameter values and undo steps
// can often be checked straight after an event. Hints, menus and repainted highlights depend on
// timers or queued messages, so settle or a pump has to run before those are checked.
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

// Editor x of a slider value, at scale 1: the thumb's radius of 8 indents the 209-wide track.
float speedX (float semitones) { return 89.0f + (semitones + 12.0f) / 12.0f * 193.0f; }
// Pitch spans 24 semitones over the same 193 pixels that give speed 12, so a semitone is about 8
// pixels here against 16 there. Pitch 0 lies mid-track at 556.5 and -6 at 508.25.
float pitchX (float semitones) { return 460.0f + (semitones + 12.0f) / 24.0f * 193.0f; }
constexpr float sliderY = 382.0f;

class MainSectionWindow : public EditorFixture
{
protected:
    // The scale is saved and the pending startup cleared before the editor opens, because the
    // pixel positions in these tests hold only at scale 1. Listening to the host comes last, so
    // what opening the editor writes stays out of notices; whatever a test writes itself, setSpeed
    // and setPitch included, is counted.
    MainSectionWindow()
    {
        folders.saveScaleText ("1");
        TestAccess::sharedState (processor).isStartupPending.store (false);
        openEditor();
        mouse = std::make_unique<PeerMouse> (*editor, juce::Point<int> (370, 250));
        editor->toFront (true);
        widgetTesting::pumpUntil ([this] { return root().getRealtimeScreen().isShowing(); });
        listenToHost();
    }

    // A test that stops at a failed ASSERT can leave its menu open, so menus are closed here,
    // while the editor and the mouse still exist.
    ~MainSectionWindow() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        mouse.reset();
    }

    // Writes the parameter directly, past the editor's own change path, so it sets up a start
    // value without an undo step. The host call takes a normalised value, hence the conversion
    // from semitones.
    void setSpeed (float v) { render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (v)); }
    void setPitch (float v) { render::floatParameter (processor, HostParameter::pitch)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::pitch)->convertTo0to1 (v)); }

    // Lets the panels poll and the 5 ms hint tasks run.
    static void settle() { EXPECT_TRUE (dispatchUntilFastTimersHaveRun (40)) << "the message thread's timers never ran"; }

    // Leaves the button down after the last x, so a test can look at the preview before it
    // commits. Finish with release at that same x, or the release itself would move the value.
    void drag (float fromX, std::initializer_list<float> throughX, juce::ModifierKeys extra = {})
    {
        mouse->moveTo ({ fromX, sliderY });
        mouse->press ({ fromX, sliderY }, left.withFlags (extra.getRawFlags()));
        for (const float x : throughX)
            mouse->moveTo ({ x, sliderY }, left.withFlags (extra.getRawFlags()));
    }

    void release (float x) { mouse->release ({ x, sliderY }); }

    juce::StringArray steps() { return undoSteps (TestAccess::undoManager (*editor)); }

    // Held by pointer because it needs the editor, which exists only once openEditor has run in
    // the constructor.
    std::unique_ptr<PeerMouse> mouse;
};

// The host's view of the speed parameter, in order: "write", "begin" and "end".
struct SpeedEvents : juce::AudioProcessorListener
{
    // The parameter index is ignored, so the log reads as speed's only while the test moves no
    // other parameter.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { log.add ("write"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { log.add ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { log.add ("end"); }
    juce::StringArray log;
};

// Everything up to the release must be preview: the value is live and the gesture open, but the
// history is empty. The release then adds one write, closes the gesture and records a single step
// from the value before the drag.
TEST_F (MainSectionWindow, DragPreviewsLiveInOneGestureAndCommitsOneStep)
{
    SpeedEvents events;
    processor.addListener (&events);
    const int counterBefore = processor.state().stateChangeCounter.load();
    drag (speedX (0.0f), { speedX (-1.0f), speedX (-3.0f), speedX (-5.0f) });
    // Taken before the release, so the count holds preview writes alone and the commit can be told
    // apart below.
    const auto previews = static_cast<int> (notices.writes.size());
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -5.0f) << "previewed before the release";
    EXPECT_GE (previews, 3);
    EXPECT_EQ (notices.gestureBegins, 1);
    EXPECT_EQ (notices.gestureEnds, 0);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());

    const int eventsBeforeRelease = events.log.size();
    release (speedX (-5.0f));
    settle();
    EXPECT_EQ (notices.gestureBegins, 1);
    EXPECT_EQ (notices.gestureEnds, 1);
    EXPECT_EQ (steps(), juce::StringArray ("Speed Change"));
    // Each preview write raises the counter once and the commit once more: three previews make a
    // rise of 4.
    EXPECT_EQ (processor.state().stateChangeCounter.load() - counterBefore, previews + 1);
    EXPECT_FALSE (processor.state().forwardRequested.load());
    EXPECT_TRUE (editor->hint().startsWith ("The current speed is set to -5.00 semitones.")) << "the final value's hint stays";
    // The listener is a local object, so the processor must let go of it before the test returns.
    processor.removeListener (&events);
    EXPECT_EQ (events.log[0], "begin");
    // Joining starts at the index noted before the release, leaving just what the release caused.
    // An "end write" here would put the final value outside the gesture the host saw.
    EXPECT_EQ (events.log.joinIntoString (" ", eventsBeforeRelease), "write end") << "the commit lands inside the gesture";

    // One undo goes from -5 to 0, not to the previews at -3 or -1, since those were never steps.
    TestAccess::undoManager (*editor).undo();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);
    TestAccess::undoManager (*editor).redo();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -5.0f);
}

// The commit compares start and end, not whether the value moved in between: 0 to -2 and back to 0
// is no change, yet the host still needs its gesture closed.
TEST_F (MainSectionWindow, DragBackToItsStartRecordsNothingButClosesTheGesture)
{
    drag (speedX (0.0f), { speedX (-2.0f), speedX (0.0f) });
    release (speedX (0.0f));
    settle();
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (notices.gestureBegins, 1);
    EXPECT_EQ (notices.gestureEnds, 1);

    // A drag end that no drag start preceded commits nothing, even against a stale start value.
    TestAccess::dragStartTree (*editor, HostParameter::speed) = buildParameterTree (HostParameter::speed, -7.0f);
    // Calls the slider's callback directly. The stale start of -7 differs from the current 0, so
    // comparing the two alone would record a step; the missing drag start has to prevent it.
    slider (*editor, "speedSlider").onDragEnd();
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
}

TEST_F (MainSectionWindow, AbsoluteDragSnapsToZeroAndWholeNumbersInHundredths)
{
    setSpeed (-6.0f);
    settle();
    // The pointer stands for -0.4, inside the 0.49 reach of zero. That reach is far wider than the
    // 0.05 around other whole numbers, where -3.03 below is only 0.03 away.
    drag (speedX (-6.0f), { speedX (-0.4f) });
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f) << "within 0.49 of zero";
    mouse->moveTo ({ speedX (-3.03f), sliderY }, left);
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -3.0f) << "within 0.05 of a whole number";
    // -7.37 is 0.37 from the nearest whole number, so nothing snaps and only the rounding to
    // hundredths shows. A pixel is worth about 0.06 semitones, so the 0.02 tolerance relies on
    // fractional pointer positions.
    mouse->moveTo ({ speedX (-7.37f), sliderY }, left);
    const float value = render::floatParameter (processor, HostParameter::speed)->get();
    EXPECT_NEAR (value, -7.37f, 0.02f);
    EXPECT_NEAR (value * 100.0f, std::round (value * 100.0f), 1.0e-3f) << "a multiple of 0.01";
    release (speedX (-7.37f));
    settle();
    EXPECT_EQ (steps(), juce::StringArray ("Speed Change"));
}

TEST_F (MainSectionWindow, RightPressResetsWithoutAHostMenuAndRewritesTheHint)
{
    setSpeed (-3.0f);
    settle();
    // Pressed at -8 while the value is -3, so a reset to 0 cannot be confused with a jump to the
    // pointer or with no reaction. The value is checked before settle because the reset must not
    // wait for a timer.
    mouse->press ({ speedX (-8.0f), sliderY }, right);
    mouse->release ({ speedX (-8.0f), sliderY });
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f) << "at once, not the pointer's value";
    EXPECT_EQ (steps(), juce::StringArray ("Speed Change"));
    EXPECT_EQ (notices.gestureBegins, notices.gestureEnds);
    settle();
    EXPECT_TRUE (editor->hint().startsWith ("The current speed is set to 0.00 semitones."));

    TestAccess::undoManager (*editor).clearUndoHistory();
    // A second reset changes no value, so the marker text shows that the hint is rewritten even
    // when no step is recorded.
    editor->setHint ("stale");
    mouse->press ({ speedX (-8.0f), sliderY }, right);
    mouse->release ({ speedX (-8.0f), sliderY });
    settle();
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo()) << "already at zero";
    EXPECT_TRUE (editor->hint().startsWith ("The current speed is set to 0.00 semitones."));
}

TEST_F (MainSectionWindow, AltClickDoubleClickAndWheelReturnOrStepAsOneStepEach)
{
    setPitch (7.0f);
    settle();
    const float zeroNormalised = render::floatParameter (processor, HostParameter::pitch)->convertTo0to1 (0.0f);
    const float sevenNormalised = render::floatParameter (processor, HostParameter::pitch)->convertTo0to1 (7.0f);
    mouse->moveTo ({ pitchX (-6.0f), sliderY });
    mouse->press ({ pitchX (-6.0f), sliderY }, left.withFlags (juce::ModifierKeys::altModifier));
    mouse->release ({ pitchX (-6.0f), sliderY });
    settle();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::pitch)->get(), 0.0f);
    EXPECT_EQ (steps(), juce::StringArray ("Pitch Change"));
    // The 7 is allowed because setPitch ran after the fixture began listening, so its write is in
    // the list too. A value matching the pointer's -6 would mean the Alt press had started an
    // ordinary drag.
    for (const auto& write : notices.writes)
        EXPECT_TRUE (juce::approximatelyEqual (write.value, zeroNormalised) || juce::approximatelyEqual (write.value, sevenNormalised))
            << "no preview of the pointer's value: " << write.value;

    // A double click on the thumb: neither press moves it, the return to 0 is the one step.
    setSpeed (-5.0f);
    settle();
    TestAccess::undoManager (*editor).clearUndoHistory();
    // The two presses follow each other without a settle between them, at the same spot, so they
    // count as one double click.
    for (int press = 0; press < 2; ++press)
    {
        mouse->press ({ speedX (-5.0f), sliderY }, left);
        mouse->release ({ speedX (-5.0f), sliderY });
    }
    settle();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);
    EXPECT_EQ (steps(), juce::StringArray ("Speed Change"));

    TestAccess::undoManager (*editor).clearUndoHistory();
    juce::MouseWheelDetails notch { 0.0f, -0.2f, false, false, false };
    // The value is still 0 from the double click; the pointer only has to be over the slider. A
    // negative delta turns the wheel down, and just the direction and the single step are checked,
    // not the size.
    mouse->moveTo ({ speedX (-1.0f), sliderY });
    mouse->peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { speedX (-1.0f), sliderY },
                                    juce::Time::currentTimeMillis(), notch);
    settle();
    EXPECT_LT (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);
    EXPECT_EQ (steps(), juce::StringArray ("Speed Change"));
}

TEST_F (MainSectionWindow, ValueButtonClickAsksForTheDialogAndItsMenuResets)
{
    const juce::Point<float> speedReadout { 186.0f, 329.0f };
    mouse->click (speedReadout, left);
    settle();
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::manualSpeed));
    // Takes the request away again, or the checks after the right click and after Edit Value would
    // see this one.
    processor.windowRequests().takeDialogRequest (DialogRequest::manualSpeed);

    setSpeed (-5.0f);
    settle();
    mouse->moveTo (speedReadout);
    mouse->press (speedReadout, right);
    mouse->release (speedReadout);
    auto* menu = popupMenuTesting::waitForMenuWindow (*editor);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (popupMenuTesting::itemTitles (*menu), juce::StringArray ("Edit Value", "Reset Value"));
    EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::manualSpeed)) << "a right click is never a click";
    ASSERT_TRUE (popupMenuTesting::chooseItem (*menu, "Reset Value"));
    // The chosen item's action arrives through the message queue, so the undo step is what tells
    // that the reset has run.
    ASSERT_TRUE (widgetTesting::pumpUntil ([this] { return TestAccess::undoManager (*editor).canUndo(); }));
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);
    EXPECT_EQ (steps(), juce::StringArray ("Speed Change"));
    EXPECT_FALSE (processor.state().forwardRequested.load());
    TestAccess::undoManager (*editor).undo();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -5.0f);

    mouse->press (speedReadout, right);
    mouse->release (speedReadout);
    // The first menu closed with its choice, so the pointer to its window must be fetched anew.
    menu = popupMenuTesting::waitForMenuWindow (*editor);
    ASSERT_NE (menu, nullptr);
    ASSERT_TRUE (popupMenuTesting::chooseItem (*menu, "Edit Value"));
    EXPECT_TRUE (widgetTesting::pumpUntil ([this] { return processor.windowRequests().isDialogRequested (DialogRequest::manualSpeed); }));
}

TEST_F (MainSectionWindow, RightClickOnAnArrowDoesNothing)
{
    setSpeed (-3.0f);
    settle();
    mouse->moveTo ({ 105.0f, 330.0f });
    mouse->press ({ 105.0f, 330.0f }, right);
    mouse->release ({ 105.0f, 330.0f });
    settle();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -3.0f);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (findMenuWindow (*editor), nullptr);

    // The same point with the left button steps from -3 to -4, which proves that the right click
    // above did land on the arrow.
    mouse->click ({ 105.0f, 330.0f }, left);
    settle();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -4.0f) << "a left click steps";
    EXPECT_EQ (editor->hint(), "Click to reduce the speed of the audio by one whole semitone.") << "rewritten after the click";
}

TEST_F (MainSectionWindow, PointerLightsTheArrowAndTheStripAndModeClicksAreUndoable)
{
    // Paints the whole editor afresh at scale 1, so x and y are the same coordinates the mouse
    // uses.
    const auto colourAt = [this] (int x, int y) {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    };
    EXPECT_EQ (colourAt (107, 330), juce::Colour (0xFFFFFFFF));
    mouse->moveTo ({ 105.0f, 325.0f });
    settle();
    EXPECT_EQ (colourAt (107, 330), juce::Colour (0xFFC9C9CA));

    mouse->moveTo ({ 90.0f, 56.0f });
    settle();
    EXPECT_EQ (editor->hint(), "Chop mode");
    EXPECT_EQ (colourAt (82, 56), juce::Colour (0xFF16662B));

    mouse->click ({ 90.0f, 56.0f }, left);
    // The step is there at once, while the strip's colours are read only after settle.
    EXPECT_EQ (steps(), juce::StringArray ("Playback Mode Change"));
    settle();
    EXPECT_EQ (colourAt (82, 56), juce::Colour (0xFF71BE52)) << "the highlight moves at the next tick";
    EXPECT_EQ (colourAt (15, 56), juce::Colour (0xFF074C19));

    mouse->moveTo ({ 30.0f, 56.0f });
    mouse->click ({ 30.0f, 56.0f }, left);
    EXPECT_EQ (processor.state().playbackMode.load(), 1);
    mouse->click ({ 30.0f, 56.0f }, left);
    // Two entries for three clicks: to Chop mode, back to mode 1, and a repeat that adds nothing.
    EXPECT_EQ (steps(), juce::StringArray ("Playback Mode Change", "Playback Mode Change")) << "the current mode again: no step";
}
} // namespace

namespace
{
TEST_F (MainSectionWindow, RightPressShowsTheHostsMenuWhenItHasItems)
{
    FakeHostContext hostContext;
    // One host item is enough to turn the right press from a reset into a menu. The speed must
    // then stay at -3, neither reset to 0 nor moved to the pointer's -8.
    hostContext.menuItems = 1;
    editor->setHostContext (&hostContext);
    setSpeed (-3.0f);
    settle();
    mouse->moveTo ({ speedX (-8.0f), sliderY });
    settle(); // the entering's hint first
    editor->setHint ("before");
    mouse->press ({ speedX (-8.0f), sliderY }, right);
    mouse->release ({ speedX (-8.0f), sliderY });
    auto* menu = popupMenuTesting::waitForMenuWindow (*editor);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (popupMenuTesting::itemTitles (*menu), juce::StringArray ("Host item"));
    settle();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -3.0f);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (editor->hint(), "before") << "no hint refresh after the host's menu";

    juce::PopupMenu::dismissAllActiveMenus();
    settle();
    // The editor was given a pointer to a local object that goes before the fixture closes the
    // editor, so it is cleared here, once the menu built from it is dismissed.
    editor->setHostContext (nullptr);
}
} // namespace
