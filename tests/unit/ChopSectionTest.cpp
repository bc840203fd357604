// The Chop-mode panel without a window: its layout, the window selector's wedges and clicks,
// the smoothing button's steps, the chop arrows, the poll and the hints.
#include "model/ChopOptions.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "sections/ChopSection.h"
#include "support/SectionFixture.h"
#include "support/RepaintCounter.h"
#include "support/SectionTestSupport.h"
#include "support/WidgetTestSupport.h"

using namespace sectionTesting;
using widgetTesting::leftButton;
using widgetTesting::rightButton;

namespace
{
// Drives the panel by calling mouse handlers and callbacks directly and reads the results from the
// processor's state, the editor's hint and the undo history. The two accessors look their widget
// up below `section`, so a test has to call makeSection() before it uses either of them or
// pressSegment().
class ChopSectionTest : public SectionFixture<ChopSection>
{
protected:
    ChopWindowOvalSelector& selector() { return child<ChopWindowOvalSelector> (*section, "chopWindowSelector"); }
    ChopSmoothCircleButton& smoothButton() { return child<ChopSmoothCircleButton> (*section, "chopSmoothButton"); }

    // A press on the selector at the centre of the wedge's label.
    void pressSegment (int segment, juce::ModifierKeys buttons = leftButton)
    {
        // Positions are in the selector's own coordinates, ordered by segment from left to right
        // and mirrored about x = 100.5, the middle of its 201 pixel width: 41.24 + 159.76 = 201.
        // The segment indexes this array unchecked, so it must be 0 to 4.
        const juce::Point<float> labelCentres[] = { { 41.24f, 59.82f }, { 63.87f, 36.88f }, { 100.5f, 28.12f }, { 137.13f, 36.88f }, { 159.76f, 59.82f } };
        selector().mouseDown (widgetTesting::at (selector(), labelCentres[segment], buttons));
    }

    // Goes through the host parameter and leaves the slider alone; the slider follows at the next
    // tick.
    void setSpeed (float semitones) { set (render::floatParameter (processor, HostParameter::speed), semitones); }
};

// Bounds are measured against the realtime screen, not the section, so a moved parent fails here
// as well. The smoothing button spans x 197 to 221 and y 312 to 336, wholly inside the selector's
// box, which is why the tests further down care about which of the two gets a press.
TEST_F (ChopSectionTest, ChildrenSitInTheirPlacesOfTheEditor)
{
    struct Place
    {
        const char* id;
        juce::Rectangle<int> bounds;
    };
    const Place places[] = {
        { "chopWindowSelector", { 23, 309, 201, 80 } },     { "chopSmoothButton", { 197, 312, 24, 24 } },
        { "chopSpeedDownArrow", { 283, 315, 16, 30 } },     { "chopSpeedUpArrow", { 443, 315, 16, 30 } },
        { "chopPitchDownArrow", { 530, 315, 16, 30 } },     { "chopPitchUpArrow", { 690, 315, 16, 30 } },
        { "chopSpeedValueButton", { 311, 309, 120, 40 } },  { "chopPitchValueButton", { 558, 309, 120, 40 } },
        { "chopSpeedSlider", { 266, 362, 209, 40 } },       { "chopPitchSlider", { 514, 362, 209, 40 } }, // 266.5 rounds to even
    };
    auto& screen = root().getRealtimeScreen();
    for (const auto& place : places)
        EXPECT_EQ (boundsIn (screen, place.id), place.bounds) << place.id;
}

// Points are local to the selector, and -1 means no wedge. The pair y = 74 and y = 75 pins the
// flat lower edge to the pixel: the first still hits a wedge, the second does not.
TEST_F (ChopSectionTest, WedgeUnderAPointOfTheHalfOval)
{
    makeSection();
    struct Case
    {
        juce::Point<float> point;
        int segment;
    };
    const Case cases[] = {
        { { 100.0f, 10.0f }, 2 }, { { 5.0f, 70.0f }, 0 },  { { 0.0f, 0.0f }, -1 }, // outside the ellipse
        { { 100.0f, 75.0f }, -1 },                                                // below the flat edge
        { { 150.0f, 74.0f }, 4 }, { { 50.0f, 74.0f }, 0 },  { { 137.13f, 36.88f }, 3 }, { { 63.87f, 36.88f }, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (selector().segmentAt (c.point.x, c.point.y), c.segment) << c.point.toString();
}

// Segment 2 maps to length id 2 + 2 = 4, while the section starts at id 5, 1 Bar. Smoothing is set
// to 40 ms, away from its 6 ms default, so a press that wrote the default back would be noticed.
TEST_F (ChopSectionTest, PressOnAnotherWedgeChangesTheLengthAndKeepsTheSmoothing)
{
    makeSection();
    TestAccess::sharedState (processor).chopSmoothMs.store (40.0f);
    TestAccess::undoManager (*editor).clearUndoHistory();

    pressSegment (2);
    EXPECT_EQ (processor.state().chopLengthId.load(), 4);
    EXPECT_FLOAT_EQ (processor.state().chopSmoothMs.load(), 40.0f);
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Chop Length Change"));

    // Segment 2 is current by now, so pressing it again must not add an undo step that changes
    // nothing.
    pressSegment (2);
    pressSegment (4, rightButton);
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)).size(), 1) << "the current wedge and a right press do nothing";

    // The undo step has to carry the smoothing it saw before the press. If it restored only the
    // length, the 6 ms written here would survive the undo.
    TestAccess::sharedState (processor).chopSmoothMs.store (6.0f); // changed behind the step's back
    TestAccess::undoManager (*editor).undo();
    EXPECT_EQ (processor.state().chopLengthId.load(), 5);
    EXPECT_FLOAT_EQ (processor.state().chopSmoothMs.load(), 40.0f) << "undo restores length and smoothing together";
}

// The wedges cover ids 2 to 6, so with 0, 1, 7 or 8 in the state none of them is current. A
// selector that fell back to some wedge as the current one would make that wedge refuse its click.
TEST_F (ChopSectionTest, ARestoredLengthNoWedgeOffersLeavesEveryWedgeClickable)
{
    makeSection();
    const auto hand = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    for (const int restored : { 0, 1, 7, 8 })
    {
        TestAccess::sharedState (processor).chopLengthId.store (restored);
        tick();
        for (int segment = 0; segment < 5; ++segment)
        {
            // Picks a point inside each wedge away from its label: (30, 70), (30, 30), (100, 10),
            // (170, 30) and (170, 70) for segments 0 to 4. Segment 3, for example, takes x = 170
            // because it is not below 2, and y = 30 because 3 % 4 is not 0.
            const juce::Point<float> inside = segment == 2 ? juce::Point<float> (100.0f, 10.0f) : juce::Point<float> (segment < 2 ? 30.0f : 170.0f, segment % 4 == 0 ? 70.0f : 30.0f);
            selector().mouseMove (widgetTesting::at (selector(), inside, {}));
            EXPECT_EQ (selector().getMouseCursor(), hand) << restored << " wedge " << segment;
        }
        // Cleared in each round, so that the list below holds just the step of this round's press.
        TestAccess::undoManager (*editor).clearUndoHistory();
        pressSegment (3);
        EXPECT_EQ (processor.state().chopLengthId.load(), 5) << restored;
        EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Chop Length Change"));
    }

    // Over the current wedge the cursor stays normal; outside the oval too.
    selector().mouseMove (widgetTesting::at (selector(), { 137.13f, 36.88f }, {}));
    // The last round's press left id 5 in the state, so segment 3, under this point, is the
    // current wedge. It still shows its hint although a click on it would do nothing.
    EXPECT_EQ (selector().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_TRUE (editor->hint().startsWith ("Set Chop window to 1 Bar."));
    selector().mouseMove (widgetTesting::at (selector(), { 1.0f, 1.0f }, {}));
    EXPECT_TRUE (editor->hint().isEmpty());
}

// The hint names the wedge under the mouse, not the length in force, and takes its tempo from the
// host when there is one, otherwise from the original tempo. Tempos are shown with two decimals,
// so 93.456 reads 93.46.
TEST_F (ChopSectionTest, SelectorHintNamesTheTempoItsWindowFollows)
{
    makeSection();
    TestAccess::sharedState (processor).hasHostBpm.store (true);
    TestAccess::sharedState (processor).hostBpm.store (120.0);
    selector().mouseMove (widgetTesting::at (selector(), { 137.13f, 36.88f }, {}));
    EXPECT_EQ (editor->hint(), "Set Chop window to 1 Bar. Derived from DAW tempo 120.00 BPM.");

    // No mouse event follows this change, so it is the tick that must rewrite the hint.
    TestAccess::sharedState (processor).hostBpm.store (93.456);
    tick();
    EXPECT_EQ (editor->hint(), "Set Chop window to 1 Bar. Derived from DAW tempo 93.46 BPM.") << "rewritten while the mouse rests";

    TestAccess::sharedState (processor).hasHostBpm.store (false);
    TestAccess::sharedState (processor).originalTempo.store (120.0f);
    // Segment 0 is id 2, "1/8". The length in force is still 1 Bar, which shows that the hovered
    // wedge decides the text.
    selector().mouseMove (widgetTesting::at (selector(), { 41.24f, 59.82f }, {}));
    EXPECT_EQ (editor->hint(), "Set Chop window to 1/8. Derived from original set tempo 120.00 BPM.");

    selector().mouseExit (widgetTesting::at (selector(), { -5.0f, -5.0f }, {}));
    EXPECT_TRUE (editor->hint().isEmpty());
    // The tick refreshes the hint only while the mouse is over a wedge. Without that condition it
    // would overwrite or clear text that another widget has put there.
    editor->setHint ("someone else's");
    tick();
    EXPECT_EQ (editor->hint(), "someone else's") << "no hint after the mouse left";
}

// A click moves to the next row of the smoothing table and wraps at its end: 6, 40, 1, then 6 ms
// again. The disc's fill is 0, 0.5 or 1 for rows 0, 1 and 2.
TEST_F (ChopSectionTest, SmoothingClicksStepThePresetsAndShowThemAtOnce)
{
    makeSection();
    tick();
    EXPECT_FLOAT_EQ (smoothButton().fillFraction, 0.5f) << "the default 6 ms";

    struct Step
    {
        float ms;
        float fill;
        const char* hint;
    };
    const Step steps[] = {
        { 40.0f, 1.0f, "Window smoothing: High (40 ms). Click to change." },
        { 1.0f, 0.0f, "Window smoothing: Off (1 ms, hard retrigger). Click to change." },
        { 6.0f, 0.5f, "Window smoothing: Default (6 ms). Click to change." },
    };
    TestAccess::undoManager (*editor).clearUndoHistory();
    for (const auto& step : steps)
    {
        // Called without a tick afterwards, so the click itself has to update both the disc and
        // the hint.
        smoothButton().onClick();
        EXPECT_EQ (processor.state().chopSmoothMs.load(), step.ms);
        EXPECT_EQ (processor.state().chopLengthId.load(), 5);
        EXPECT_EQ (smoothButton().fillFraction, step.fill) << "without waiting for a tick";
        EXPECT_EQ (editor->hint(), step.hint);
    }
    // Quick clicks in a row stay separate undo steps and are not merged into one.
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Chop Smooth Change", "Chop Smooth Change", "Chop Smooth Change"));
}

// 3.5 ms ties between 1 and 6 and counts as Off, so the disc is empty and the click goes on to 6
// ms. 23 ms ties between 6 and 40 and counts as Default, hence the half fill.
TEST_F (ChopSectionTest, ASmoothingBetweenThePresetsCountsAsTheNearest)
{
    TestAccess::sharedState (processor).chopSmoothMs.store (3.5f);
    makeSection();
    tick();
    EXPECT_EQ (smoothButton().fillFraction, 0.0f);
    smoothButton().mouseEnterCallback();
    EXPECT_EQ (editor->hint(), "Window smoothing: Off (1 ms, hard retrigger). Click to change.");
    smoothButton().onClick();
    EXPECT_EQ (processor.state().chopSmoothMs.load(), 6.0f);

    TestAccess::sharedState (processor).chopSmoothMs.store (23.0f);
    tick();
    EXPECT_EQ (smoothButton().fillFraction, 0.5f);
}

// The points fit a disc of radius 12 about the centre (12, 12) of the 24 pixel box. (12, 0) is
// exactly 12 away and counts as inside, while (3, 3) is 9 * sqrt (2), about 12.7, away and does
// not.
TEST_F (ChopSectionTest, OnlyTheDiscTakesTheMouseAndARightPressDoesNothing)
{
    makeSection();
    EXPECT_FALSE (smoothButton().hitTest (1, 1));
    EXPECT_TRUE (smoothButton().hitTest (12, 12));
    EXPECT_TRUE (smoothButton().hitTest (12, 0));
    EXPECT_FALSE (smoothButton().hitTest (3, 3));

    // What lies under the box's corner is the selector outside its oval: a press there does nothing.
    const auto corner = section->getLocalPoint (&smoothButton(), juce::Point<int> (1, 1));
    // The component lookup asks hitTest, so a refused corner falls through to the selector behind
    // the button. In the selector's coordinates the corner is (197 + 1 - 23, 312 + 1 - 309) =
    // (175, 4), outside the oval.
    EXPECT_EQ (section->getComponentAt (corner), &selector());
    EXPECT_EQ (selector().segmentAt (static_cast<float> (corner.x - selector().getX()), static_cast<float> (corner.y - selector().getY())), -1);

    // This press is on the disc, so it is the right button and not the position that gets it
    // ignored.
    smoothButton().mouseDown (widgetTesting::atCentre (smoothButton(), rightButton));
    EXPECT_FALSE (smoothButton().isDown());
}

// The step is exactly one semitone and does not snap to whole numbers: -3.4 becomes -4.4 or -2.4.
TEST_F (ChopSectionTest, ChopArrowsStepTheSliderValueByExactlyOne)
{
    auto& panel = makeSection();
    auto& speedSlider = slider (panel, "chopSpeedSlider");
    auto& pitchSlider = slider (panel, "chopPitchSlider");
    TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::chop);
    render::toggleParameter (processor, HostParameter::spindown)->setValueNotifyingHost (1.0f); // the chop arrows act regardless

    struct Click
    {
        const char* arrow;
        float expected;
    };
    for (const auto& click : { Click { "chopSpeedDownArrow", -4.4f }, Click { "chopSpeedUpArrow", -2.4f },
                               Click { "chopPitchDownArrow", -4.4f }, Click { "chopPitchUpArrow", -2.4f } })
    {
        // Without a notification the slider moves but the parameter does not, so the two differ.
        // In the second round the speed parameter still holds -4.4 from the first; a step up from
        // there would give -3.4, so the expected -2.4 proves that the slider's value is the
        // starting point.
        speedSlider.setValue (-3.4, juce::dontSendNotification);
        pitchSlider.setValue (-3.4, juce::dontSendNotification);
        TestAccess::undoManager (*editor).clearUndoHistory();
        // Reset before the click, so that a request found afterwards can only come from this
        // click.
        TestAccess::sharedState (processor).forwardRequested.store (false);

        button (panel, click.arrow).clickCallback();

        const bool speed = juce::String (click.arrow).startsWith ("chopSpeed");
        EXPECT_NEAR ((speed ? render::floatParameter (processor, HostParameter::speed) : render::floatParameter (processor, HostParameter::pitch))->get(), click.expected, 1.0e-5f) << click.arrow;
        EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray (speed ? "Speed Change" : "Pitch Change"));
        EXPECT_FALSE (processor.state().forwardRequested.load()) << "no jump to live in Chop mode";
    }

    // No tick lies between this store and the click, so a mode remembered from an earlier poll
    // would fail here. In simple mode the same arrow does ask for the jump to live.
    TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::simple); // read at the click
    button (panel, "chopSpeedUpArrow").clickCallback();
    EXPECT_TRUE (processor.state().forwardRequested.load());
}

TEST_F (ChopSectionTest, FirstTickOfTheDefaultStateOnlyFillsTheSmoothingDisc)
{
    auto& panel = makeSection();
    // The counter has to be in place before the first tick, since it is that tick's repaints that
    // are examined.
    auto& repaints = RepaintCounter::installOn (panel);
    tick();
    EXPECT_EQ (smoothButton().fillFraction, 0.5f);
    EXPECT_EQ (repaints.wholeRepaints, 0);
    // The selector and the disc draw themselves once; the readouts and sliders stay as they are.
    EXPECT_NE (std::find (repaints.areas.begin(), repaints.areas.end(), smoothButton().getBounds()), repaints.areas.end());
    // One containment check is enough for both widgets, because the disc's box lies inside the
    // selector's bounds. A repaint from a readout or slider would fall outside them.
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (selector().getBounds().contains (area)) << area.toString();

    // Lets the panel take over a real change first, so that the tick counted below meets a state
    // it has already shown.
    setSpeed (-12.0f);
    tick();
    EXPECT_DOUBLE_EQ (slider (panel, "chopSpeedSlider").getValue(), -12.0);
    repaints.count = 0;
    tick();
    EXPECT_EQ (repaints.count, 0) << "an unchanged state repaints nothing";
    // A component owns its cached image, so this destroys the counter and `repaints` must not be
    // used after it.
    panel.setCachedComponentImage (nullptr);
}

// Slider hints are read only after letHintTasksRun(), whereas button hints must be there as soon
// as the callback returns. The playback speed in the text is 2^(semitones / 12), so -12 gives
// 0.50x.
TEST_F (ChopSectionTest, SliderAndButtonHints)
{
    auto& panel = makeSection();
    setSpeed (-12.0f);
    set (render::floatParameter (processor, HostParameter::pitch), 3.0f);
    tick();

    slider (panel, "chopSpeedSlider").mouseEnterCallback();
    letHintTasksRun();
    EXPECT_EQ (editor->hint(), "The chop speed is set to -12.00 semitones. Resulting chop playback speed is 0.50x.");
    auto& pitchSlider = slider (panel, "chopPitchSlider");
    pitchSlider.mouseEnterCallback();
    letHintTasksRun();
    EXPECT_EQ (editor->hint(), "The chop pitch shift is set to 3.00 semitones.");

    // A release clears the hint and the drag's end writes it again, as on the other panels.
    pitchSlider.onDragStart();
    // The order matters: the release comes before the drag's end, so the hint written at the end
    // has to survive the clearing done by the release.
    pitchSlider.mouseUpCallback();
    pitchSlider.onDragEnd();
    letHintTasksRun();
    EXPECT_EQ (editor->hint(), "The chop pitch shift is set to 3.00 semitones.");

    struct Hover
    {
        const char* id;
        const char* hint;
    };
    for (const auto& hover : { Hover { "chopSpeedDownArrow", "Click to reduce the chop speed by one whole semitone." },
                               Hover { "chopSpeedUpArrow", "Click to increase the chop speed by one whole semitone." },
                               Hover { "chopPitchDownArrow", "Click to reduce the chop pitch by one whole semitone." },
                               Hover { "chopPitchUpArrow", "Click to increase the chop pitch by one whole semitone." },
                               Hover { "chopSpeedValueButton", "Click to manually enter a chop speed value in semitones." },
                               Hover { "chopPitchValueButton", "Click to manually enter a chop pitch value in semitones." } })
    {
        button (panel, hover.id).mouseEnterCallback();
        EXPECT_EQ (editor->hint(), hover.hint);
        button (panel, hover.id).mouseExitCallback();
        EXPECT_TRUE (editor->hint().isEmpty()) << hover.id;
    }

    // The clicks only leave requests with the processor, so no dialog has to open here. Both are
    // checked after both clicks, which shows that the second request does not replace the first.
    button (panel, "chopSpeedValueButton").clickCallback();
    button (panel, "chopPitchValueButton").clickCallback();
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::manualChopSpeed));
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::manualChopPitch));
}
} // namespace
