// The hint line and the sliders of the mode panels in a real editor window, driven through its
// peer: a hint written right after an edit tells the state after it (the panel's poll may not
// have run yet), a slider's delayed clear leaves alone the hint of the control the pointer moved
// on to, every panel's slider keeps its hint after a release, a slider follows its value even
// when an edit is undone before the next poll, and the undo keys wait for a drag's release.
#include "PeerMouse.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "sections/SectionButtons.h"
#include "support/EditorFixture.h"
#include "support/MessageLoop.h"
#include "support/SectionTestSupport.h"

namespace
{
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

// Editor positions at scale 1. The sliders' tracks run 193 pixels from 8 px in; the Simple and
// Stretch panels centre their left slider in the left half, the Chop panel its speed slider in
// the middle third.
float speedX (float semitones) { return 89.0f + (semitones + 12.0f) / 12.0f * 193.0f; }
float pitchX (float semitones) { return 460.0f + (semitones + 12.0f) / 24.0f * 193.0f; }
float chopSpeedX (float semitones) { return 274.0f + (semitones + 12.0f) / 12.0f * 193.0f; }
constexpr float sliderY = 382.0f;
const juce::KeyPress undoKey ('z', juce::ModifierKeys::ctrlModifier, 0);
const juce::KeyPress redoKey ('y', juce::ModifierKeys::ctrlModifier, 0);
const juce::Point<float> leftDownArrow { 105.0f, 330.0f };
const juce::Point<float> leftUpArrow { 265.0f, 330.0f };
const juce::Point<float> emptySpot { 370.0f, 250.0f };

juce::String speedHint (const char* semitones, const char* resultingSpeed)
{
    return juce::String ("The current speed is set to ") + semitones + " semitones. Resulting playback speed is " + resultingSpeed + "x.";
}

class HintsAfterEdits : public EditorFixture
{
protected:
    // The window opens with `pointUnderPointer` under the display's pointer, which is where the
    // framework looks for the pointer after a click (and where a closing menu leaves it).
    void openWindow (int mode, juce::Point<float> pointUnderPointer = emptySpot)
    {
        folders.saveScaleText ("1");
        TestAccess::sharedState (processor).isStartupPending.store (false);
        TestAccess::sharedState (processor).playbackMode.store (mode);
        openEditor();
        mouse = std::make_unique<PeerMouse> (*editor, pointUnderPointer.toInt());
        editor->toFront (true); // an open menu closes as soon as no window of the program has the focus
        ASSERT_TRUE (widgetTesting::pumpUntil ([this] { return root().getRealtimeScreen().isShowing(); }));
        settle();
    }

    ~HintsAfterEdits() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        mouse.reset();
    }

    // Sets a parameter as a host would; the panels see it at their next poll.
    static void set (juce::AudioParameterFloat& parameter, float value) { parameter.setValueNotifyingHost (parameter.convertTo0to1 (value)); }

    // Lets the 5 ms hint tasks and the panels' polls run.
    static void settle() { EXPECT_TRUE (dispatchUntilFastTimersHaveRun (40)) << "the message thread's timers never ran"; }

    // Waits (two seconds at most) for the hint line to show `expected`. A stale hint is never
    // rewritten, so it never comes.
    ::testing::AssertionResult hintBecomes (const juce::String& expected)
    {
        if (widgetTesting::pumpUntil ([&] { return editor->hint() == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the hint line shows \"" << editor->hint() << "\", not \"" << expected << "\"";
    }

    // Waits, generously, for the hint line to show `expected`.
    ::testing::AssertionResult hintComes (const juce::String& expected)
    {
        if (dispatchMessagesUntil ([&] { return editor->hint() == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the hint line shows \"" << editor->hint() << "\", not \"" << expected << "\"";
    }

    juce::Slider& slider (const juce::String& id) { return sectionTesting::slider (root().getRealtimeScreen(), id); }

    // Where the slider's thumb stands at `value`, in the editor.
    juce::Point<float> pointOn (const juce::String& id, double value)
    {
        auto& s = slider (id);
        return editor->getLocalPoint (&s, juce::Point<float> (s.getPositionOfValue (value), (float) s.getHeight() / 2.0f));
    }

    // The key goes where the window's keys go: to the main screen, which holds the focus.
    void press (const juce::KeyPress& key) { mouse->peer().handleKeyPress (key); }

    void clickAt (juce::Point<float> where, juce::ModifierKeys button = left)
    {
        mouse->moveTo (where);
        mouse->press (where, button);
        mouse->release (where);
    }

    std::unique_ptr<PeerMouse> mouse;
};

// A hint task runs 5 ms after the event, the panel's poll every 16 ms: without the fix a hint
// tells the speed before the edit unless a poll happened to come between, so each table row
// gives the old code another chance to show it.
TEST_F (HintsAfterEdits, SpeedSliderHintsTellTheSpeedTheClickOrResetSet)
{
    openWindow (PlaybackMode::simple);
    struct Case
    {
        float from, clickedAt;
        juce::ModifierKeys button;
        const char* semitones;
        const char* resultingSpeed;
    };
    const Case cases[] = {
        { 0.0f, -6.0f, left, "-6.00", "0.71" },
        { -6.0f, -9.0f, right, "0.00", "1.00" }, // a right press without a host menu resets
        { 0.0f, -3.0f, left, "-3.00", "0.84" },
        { -3.0f, -9.0f, left, "-9.00", "0.59" },
        { -9.0f, -2.0f, right, "0.00", "1.00" },
        { 0.0f, -12.0f, left, "-12.00", "0.50" },
        { -12.0f, -1.0f, left, "-1.00", "0.94" },
        { -1.0f, -4.0f, right, "0.00", "1.00" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.semitones);
        set (*render::floatParameter (processor, HostParameter::speed), c.from);
        settle();
        clickAt ({ speedX (c.clickedAt), sliderY }, c.button);
        EXPECT_TRUE (hintBecomes (speedHint (c.semitones, c.resultingSpeed)));
    }
}

TEST_F (HintsAfterEdits, PitchSliderHintTotalsTheSpeedAsItIsNow)
{
    openWindow (PlaybackMode::simple);
    struct Case
    {
        float speed, pitch;
        const char* total;
    };
    for (const auto& c : { Case { -5.0f, 2.0f, "-3.00" }, Case { -2.0f, -4.0f, "-6.00" }, Case { -7.0f, 3.0f, "-4.00" } })
    {
        SCOPED_TRACE (c.total);
        set (*render::floatParameter (processor, HostParameter::speed), c.speed); // no poll between this and the click's hint
        clickAt ({ pitchX (c.pitch), sliderY });
        EXPECT_TRUE (hintBecomes ("The current pitch adjustment is set to " + juce::String (c.pitch, 2) + " semitones. Total pitch change is "
                                  + c.total + " semitones."));
    }
}

TEST_F (HintsAfterEdits, ChopSpeedHintTellsTheSpeedThePressOrResetSet)
{
    openWindow (PlaybackMode::chop);
    const auto chopHint = [] (const char* semitones, const char* resultingSpeed) {
        return juce::String ("The chop speed is set to ") + semitones + " semitones. Resulting chop playback speed is " + resultingSpeed + "x.";
    };

    for (const auto& [at, semitones, resultingSpeed] : { std::tuple { -6.0f, "-6.00", "0.71" }, std::tuple { -3.0f, "-3.00", "0.84" } })
    {
        SCOPED_TRACE (semitones);
        set (*render::floatParameter (processor, HostParameter::speed), 0.0f);
        settle();
        // Held down: the release would clear the chop slider's hint.
        mouse->moveTo ({ chopSpeedX (at), sliderY });
        mouse->press ({ chopSpeedX (at), sliderY }, left);
        EXPECT_TRUE (hintBecomes (chopHint (semitones, resultingSpeed)));
        mouse->release ({ chopSpeedX (at), sliderY });
        settle();
    }

    set (*render::floatParameter (processor, HostParameter::speed), -6.0f);
    settle();
    clickAt ({ chopSpeedX (-9.0f), sliderY }, right);
    EXPECT_TRUE (hintBecomes (chopHint ("0.00", "1.00")));
}

// At the top of its range the up arrow points to the sibling edition, also right after the
// click that got it there, and no longer once a host has moved the value down again.
TEST_F (HintsAfterEdits, UpArrowAtTheTopOfItsRangeSaysSoRightAfterTheClick)
{
    openWindow (PlaybackMode::simple, leftUpArrow);
    struct Case
    {
        int mode;
        HostParameter parameter;
        float below, top;
        const char* increaseHint;
    };
    const Case cases[] = {
        { PlaybackMode::simple, HostParameter::speed, -1.0f, 0.0f, "Click to increase the speed of the audio by one whole semitone." },
        { PlaybackMode::stretch, HostParameter::stretch, 0.95f, 1.0f, "Click to speed the audio up by 0.05x without changing its pitch." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.increaseHint);
        auto& parameter = *render::floatParameter (processor, c.parameter);
        TestAccess::sharedState (processor).playbackMode.store (c.mode);
        set (parameter, c.below);
        settle();
        const auto enterArrow = [this] {
            mouse->moveTo (emptySpot);
            mouse->moveTo (leftUpArrow);
        };
        enterArrow();
        EXPECT_EQ (editor->hint(), c.increaseHint);
        clickAt (leftUpArrow);
        EXPECT_FLOAT_EQ (parameter.get(), c.top);
        EXPECT_EQ (editor->hint(), siblingEditionHint());

        set (parameter, c.below);
        enterArrow();
        EXPECT_EQ (editor->hint(), c.increaseHint) << "before any poll";
    }
}

// The slider clears its hint 5 ms after the pointer leaves it; by then the control the pointer
// moved on to has written its own.
TEST_F (HintsAfterEdits, MovingStraightFromASliderOntoAnArrowKeepsTheArrowsHint)
{
    openWindow (PlaybackMode::simple);
    const juce::String arrowHint ("Click to reduce the speed of the audio by one whole semitone.");

    mouse->moveTo ({ speedX (-6.0f), sliderY });
    ASSERT_TRUE (hintBecomes (speedHint ("0.00", "1.00")));
    mouse->moveTo (leftDownArrow);
    settle();
    EXPECT_EQ (editor->hint(), arrowHint) << "after resting on the slider";

    mouse->moveTo (emptySpot);
    mouse->moveTo ({ speedX (-6.0f), sliderY });
    mouse->moveTo (leftDownArrow);
    settle();
    EXPECT_EQ (editor->hint(), arrowHint) << "passing over the slider within its 5 ms";

    mouse->moveTo ({ speedX (-6.0f), sliderY });
    ASSERT_TRUE (hintBecomes (speedHint ("0.00", "1.00")));
    mouse->moveTo (emptySpot);
    EXPECT_TRUE (hintBecomes ("")) << "leaving for nowhere still clears";
}

// The panel's poll sets each slider to its value whenever it stands elsewhere: a click and its
// undo within one poll period (here with no poll between them at all) leave the value where
// the poll saw it last, and the slider, with the hint under the pointer, must still come back.
TEST_F (HintsAfterEdits, ASliderFollowsAnEditUndoneBeforeThePanelsNextPoll)
{
    struct Case
    {
        int mode;
        const char* sliderId;
        double clicked, valueAfterUndo;
        const char* hintAfterUndo;
    };
    const Case cases[] = {
        { PlaybackMode::simple, "speedSlider", -11.3, 0.0, "The current speed is set to 0.00 semitones. Resulting playback speed is 1.00x." },
        { PlaybackMode::simple, "pitchSlider", 7.0, 0.0, "The current pitch adjustment is set to 0.00 semitones. Total pitch change is 0.00 semitones." },
        { PlaybackMode::stretch, "stretchSlider", 0.7, 1.0, "The current stretch is set to 1.00x. The audio plays at 1.00x speed while keeping its pitch." },
        { PlaybackMode::chop, "chopSpeedSlider", -8.0, 0.0, "The chop speed is set to 0.00 semitones. Resulting chop playback speed is 1.00x." },
        { PlaybackMode::chop, "chopPitchSlider", -5.0, 0.0, "The chop pitch shift is set to 0.00 semitones." },
    };
    openWindow (PlaybackMode::simple);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sliderId);
        TestAccess::sharedState (processor).playbackMode.store (c.mode);
        settle();
        auto& clickedSlider = slider (c.sliderId);
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return clickedSlider.isShowing(); }));
        mouse->moveTo (emptySpot);
        settle();

        clickAt (pointOn (c.sliderId, c.clicked));
        ASSERT_NE (clickedSlider.getValue(), c.valueAfterUndo) << "the click moved the thumb";
        press (undoKey);
        ASSERT_TRUE (TestAccess::undoManager (*editor).canRedo()) << "the click was undone";

        EXPECT_TRUE (dispatchMessagesUntil ([&] { return clickedSlider.getValue() == c.valueAfterUndo; }))
            << "the slider stays at " << clickedSlider.getValue();
        EXPECT_TRUE (hintComes (c.hintAfterUndo));
    }
}

// The Chop panel's sliders leave the hint of the final value on the line after a click or a
// drag, as the other panels' sliders do, for as long as the pointer rests there.
TEST_F (HintsAfterEdits, ChopSlidersKeepTheirHintAfterTheRelease)
{
    openWindow (PlaybackMode::chop);
    struct Case
    {
        const char* sliderId;
        double pressed, released;
        const char* hint;
    };
    const Case cases[] = {
        { "chopSpeedSlider", -6.0, -6.0, "The chop speed is set to -6.00 semitones. Resulting chop playback speed is 0.71x." },
        { "chopSpeedSlider", -2.0, -9.0, "The chop speed is set to -9.00 semitones. Resulting chop playback speed is 0.59x." },
        { "chopPitchSlider", 4.0, 4.0, "The chop pitch shift is set to 4.00 semitones." },
        { "chopPitchSlider", -3.0, -8.0, "The chop pitch shift is set to -8.00 semitones." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hint);
        mouse->moveTo (emptySpot);
        settle();
        const auto pressed = pointOn (c.sliderId, c.pressed);
        const auto released = pointOn (c.sliderId, c.released);
        mouse->moveTo (pressed);
        mouse->press (pressed, left);
        mouse->moveTo ((pressed + released) / 2.0f, left);
        mouse->moveTo (released, left);
        mouse->release (released);
        EXPECT_TRUE (hintComes (c.hint));
        settle();
        EXPECT_EQ (editor->hint(), juce::String (c.hint)) << "the hint stays while the pointer rests on the slider";
    }
}

// Ctrl+Z while the thumb is held does nothing: the release then records the drag as one step
// from where it started, and the history before it stays whole, undo and redo alike.
TEST_F (HintsAfterEdits, UndoAndRedoKeysDoNothingWhileASliderIsDragged)
{
    openWindow (PlaybackMode::simple);
    for (int i = 0; i < 3; ++i)
        clickAt (leftDownArrow);
    ASSERT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -3.0f);

    const auto held = [] (float semitones) { return juce::Point<float> (speedX (semitones), sliderY); };
    mouse->moveTo (held (-3.0f));
    mouse->press (held (-3.0f), left);
    mouse->moveTo (held (-4.5f), left);
    mouse->moveTo (held (-6.0f), left);
    const float dragged = render::floatParameter (processor, HostParameter::speed)->get();
    ASSERT_NEAR (dragged, -6.0f, 0.02f);
    for (const auto& key : { undoKey, redoKey, undoKey })
    {
        press (key);
        EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), dragged) << "a history key during the drag";
    }
    mouse->moveTo (held (-7.5f), left);
    mouse->moveTo (held (-9.0f), left);
    mouse->release (held (-9.0f));
    const float released = render::floatParameter (processor, HostParameter::speed)->get();
    EXPECT_NEAR (released, -9.0f, 0.02f);
    EXPECT_FALSE (processor.hostParameters().isGestureOpen (HostParameter::speed));

    std::vector<float> undone, redone;
    while (TestAccess::undoManager (*editor).canUndo())
    {
        press (undoKey);
        undone.push_back (render::floatParameter (processor, HostParameter::speed)->get());
    }
    while (TestAccess::undoManager (*editor).canRedo())
    {
        press (redoKey);
        redone.push_back (render::floatParameter (processor, HostParameter::speed)->get());
    }
    EXPECT_EQ (undone, (std::vector<float> { -3.0f, -2.0f, -1.0f, 0.0f }));
    EXPECT_EQ (redone, (std::vector<float> { -1.0f, -2.0f, -3.0f, released }));
}

} // namespace
