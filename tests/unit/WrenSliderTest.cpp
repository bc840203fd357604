/*
 * Sends hand-made mouse events to a slider and checks which hooks run, in what order, and what
 * value results. LoggedSlider records the hooks and JUCE's own drag and value notifications in one
 * log, so their relative order can be compared. ModeSpy listens in on snapValue() to learn which
 * drag mode a modifier key selects, and the last test calls snapValue() directly with a table of
 * cases. No window or real pointer is involved.
 */
#include "widgets/WrenSlider.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace widgetTesting;

namespace
{
// A speed slider as the sections build it, with every hook and drag notification logged in order.
struct LoggedSlider
{
    WrenSlider slider;
    juce::StringArray log;
    juce::Point<float> downPosition;

    LoggedSlider()
    {
        slider.setRange (-12.0, 0.0, 0.01);
        slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
        // Set silently and before the hooks are installed, so each test starts with an empty log
        // and the value -3.0.
        slider.setValue (-3.0, juce::dontSendNotification);
        slider.setSize (209, 40);
        // The hooks capture this, so a LoggedSlider has to stay where it was constructed.
        slider.mouseEnterCallback = [this] { log.add ("enter"); };
        slider.mouseExitCallback = [this] { log.add ("exit"); };
        slider.mouseDownCallback = [this] (const juce::MouseEvent& e)
        {
            log.add ("down");
            downPosition = e.position;
        };
        slider.mouseUpCallback = [this] { log.add ("up"); };
        slider.mouseDragCallback = [this] { log.add ("drag"); };
        slider.onDragStart = [this] { log.add ("dragStart"); };
        slider.onDragEnd = [this] { log.add ("dragEnd"); };
        slider.onValueChange = [this] { log.add ("value"); };
    }
};

bool showsDraggingHand (WrenSlider& slider)
{
    return slider.getMouseCursor() == juce::MouseCursor::DraggingHandCursor;
}
} // namespace

TEST (WrenSlider, ARightPressReachesOnlyTheDownHook)
{
    LoggedSlider s;
    // The down hook receives the event for a right press too, but the slider's own handling is
    // skipped: no drag starts and the value stays. The drag and release that follow reach no hook
    // at all.
    s.slider.mouseDown (at (s.slider, { 30.0f, 20.0f }, rightButton));
    EXPECT_EQ (s.log, juce::StringArray ("down"));
    EXPECT_EQ (s.downPosition, juce::Point<float> (30.0f, 20.0f));
    EXPECT_FALSE (s.slider.isDragging);
    EXPECT_FALSE (showsDraggingHand (s.slider));

    s.slider.mouseDrag (at (s.slider, { 60.0f, 20.0f }, rightButton, 1, true));
    s.slider.mouseUp (at (s.slider, { 60.0f, 20.0f }, rightButton, 1, true));
    EXPECT_EQ (s.log, juce::StringArray ("down"));
    EXPECT_EQ (s.slider.getValue(), -3.0);
}

TEST (WrenSlider, ARightDoubleClickNeverReturnsTheValue)
{
    LoggedSlider s;
    // Two presses and releases, the second with a click count of 2, make up the double click. Only
    // the presses leave a trace in the log.
    for (const int clicks : { 1, 2 })
    {
        s.slider.mouseDown (at (s.slider, { 30.0f, 20.0f }, rightButton, clicks));
        s.slider.mouseUp (at (s.slider, { 30.0f, 20.0f }, rightButton, clicks));
    }
    s.slider.mouseDoubleClick (at (s.slider, { 30.0f, 20.0f }, rightButton, 2));

    EXPECT_EQ (s.slider.getValue(), -3.0);
    EXPECT_EQ (s.log, juce::StringArray ("down", "down"));

    // The same call with the left button proves that the return value is active, so the unchanged
    // -3.0 above is due to the right button.
    s.slider.mouseDoubleClick (at (s.slider, { 30.0f, 20.0f }, leftButton, 2));
    EXPECT_EQ (s.slider.getValue(), 0.0) << "a left double click still returns to the double-click value";
}

TEST (WrenSlider, EnterAndExitWithTheRightButtonHeldCallNoHook)
{
    LoggedSlider s;
    s.slider.mouseEnter (at (s.slider, { 5.0f, 5.0f }, rightButton));
    s.slider.mouseExit (at (s.slider, { 5.0f, 5.0f }, rightButton));
    EXPECT_TRUE (s.log.isEmpty());

    s.slider.mouseEnter (at (s.slider, { 5.0f, 5.0f }, {}));
    s.slider.mouseExit (at (s.slider, { 5.0f, 5.0f }, {}));
    EXPECT_EQ (s.log, juce::StringArray ("enter", "exit"));
}

TEST (WrenSlider, ALeftPressDragAndReleaseRunTheHooksBeforeTheSlider)
{
    LoggedSlider s;
    // x = 104.5 is the middle of the 209 pixel width and so of the range -12 to 0. That is far
    // from the starting -3.0, so the press itself changes the value and "value" follows
    // "dragStart".
    s.slider.mouseDown (at (s.slider, { 104.5f, 20.0f }, leftButton));
    EXPECT_EQ (s.log, juce::StringArray ("down", "dragStart", "value"));
    EXPECT_TRUE (s.slider.isDragging);
    EXPECT_TRUE (showsDraggingHand (s.slider));

    s.log.clear();
    s.slider.mouseDrag (at (s.slider, { 56.25f, 20.0f }, leftButton, 1, true));
    EXPECT_EQ (s.log, juce::StringArray ("drag", "value"));
    EXPECT_LT (s.slider.getValue(), -8.0) << "the thumb follows the pointer left";

    s.log.clear();
    // Releasing at the last drag position changes nothing more, so no "value" appears in the log.
    s.slider.mouseUp (at (s.slider, { 56.25f, 20.0f }, leftButton, 1, true));
    EXPECT_EQ (s.log, juce::StringArray ("up", "dragEnd"));
    EXPECT_FALSE (s.slider.isDragging);
    EXPECT_TRUE (s.slider.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}

TEST (WrenSlider, ShiftOrCommandDragsFinelyAndNothingElseDoes)
{
    struct ModeSpy : WrenSlider
    {
        // Starts as a mode that no case expects, so a drag that never reaches snapValue() fails
        // the comparison instead of passing by accident.
        DragMode lastMode = notDragging;
        double snapValue (double value, DragMode mode) override
        {
            lastMode = mode;
            return WrenSlider::snapValue (value, mode);
        }
    };

    // Velocity mode is off but swappable, which is what lets a modifier key switch a normal drag
    // to the fine one.
    EXPECT_EQ (ModeSpy().getVelocitySensitivity(), 1.0);
    EXPECT_EQ (ModeSpy().getVelocityThreshold(), 1);
    EXPECT_EQ (ModeSpy().getVelocityOffset(), 0.0);
    EXPECT_TRUE (ModeSpy().getVelocityModeIsSwappable());
    EXPECT_FALSE (ModeSpy().getVelocityBasedMode());

    struct Case
    {
        const char* name;
        int modifiers;
        juce::Slider::DragMode expected;
    };

    // commandModifier is the Ctrl key outside macOS. Alt must not select the fine drag; the
    // sections' sliders use it for the click that returns to the double-click value.
    for (const auto& c : { Case { "plain", 0, juce::Slider::absoluteDrag },
                           Case { "shift", juce::ModifierKeys::shiftModifier, juce::Slider::velocityDrag },
                           Case { "command", juce::ModifierKeys::commandModifier, juce::Slider::velocityDrag },
                           Case { "alt", juce::ModifierKeys::altModifier, juce::Slider::absoluteDrag } })
    {
        ModeSpy slider;
        slider.setRange (-12.0, 0.0, 0.01);
        slider.setSize (209, 40);
        const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier | c.modifiers);
        slider.mouseDown (at (slider, { 100.0f, 20.0f }, mods));
        slider.mouseDrag (at (slider, { 140.0f, 20.0f }, mods, 1, true));
        EXPECT_EQ (slider.lastMode, c.expected) << c.name;
        slider.mouseUp (at (slider, { 140.0f, 20.0f }, mods, 1, true));
    }
}

TEST (WrenSlider, SnapValue)
{
    struct Case
    {
        juce::Array<double> points;
        double tolerance;
        bool integers;
        juce::Slider::DragMode mode;
        double attempted;
        double expected;
    };

    const juce::Array<double> zero { 0.0 };
    // Widening the float 0.49f gives slightly more than the double 0.49, so an attempted 0.49 lies
    // inside the tolerance and snaps to 0.
    const double sectionTolerance = (double) 0.49f;
    ASSERT_EQ (sectionTolerance, 0.49000000953674316);

    // Snap points act in an absolute drag only: 0.3 becomes 0 there but stays 0.3 in the other two
    // modes. Whole numbers attract from much closer, since 3.04 becomes 3 and 3.06 stays, and they
    // also act without a drag, as -4.96 shows. With the points 1.0 and 0.8, the value 0.85 goes to
    // 1.0: the first point within tolerance wins, not the nearest.
    const Case cases[] {
        { zero, sectionTolerance, true, juce::Slider::absoluteDrag, 0.49, 0.0 },
        { zero, sectionTolerance, true, juce::Slider::absoluteDrag, 0.5, 0.5 },
        { zero, sectionTolerance, true, juce::Slider::absoluteDrag, -0.3, 0.0 },
        { zero, sectionTolerance, true, juce::Slider::velocityDrag, 0.3, 0.3 },
        { zero, sectionTolerance, true, juce::Slider::notDragging, 0.3, 0.3 },
        { zero, sectionTolerance, true, juce::Slider::absoluteDrag, 3.04, 3.0 },
        { zero, sectionTolerance, true, juce::Slider::absoluteDrag, 3.06, 3.06 },
        { zero, sectionTolerance, true, juce::Slider::absoluteDrag, -2.97, -3.0 },
        { zero, sectionTolerance, true, juce::Slider::velocityDrag, 7.5, 7.5 },
        { zero, sectionTolerance, true, juce::Slider::notDragging, -4.96, -5.0 },
        { {}, 0.0, false, juce::Slider::absoluteDrag, 0.74, 0.74 },
        { {}, 0.0, false, juce::Slider::absoluteDrag, 0.97, 0.97 },
        { { 1.0, 0.8 }, 0.3, true, juce::Slider::absoluteDrag, 0.85, 1.0 },
        { zero, sectionTolerance, true, juce::Slider::absoluteDrag, std::numeric_limits<double>::quiet_NaN(), -1.0 },
    };

    for (const auto& c : cases)
    {
        WrenSlider slider;
        slider.snapPoints = c.points;
        slider.snapTolerance = c.tolerance;
        slider.snapToIntegers = c.integers;
        const auto snapped = slider.snapValue (c.attempted, c.mode);
        // NaN never equals itself, so this case needs its own check, and the -1.0 in its table row
        // is not read.
        if (std::isnan (c.attempted))
            EXPECT_TRUE (std::isnan (snapped)) << "a NaN matches no snap point and no whole number";
        else
            EXPECT_EQ (snapped, c.expected) << c.attempted << " mode " << (int) c.mode;
    }
}
