// The Stretch-mode panel without a window: its layout, the stretch slider's drag protocol and
// set-up, the arrows' steps, the poll and the hints.
#include "sections/SectionButtons.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "sections/StretchSection.h"
#include "sections/ValueReadout.h"
#include "support/SectionFixture.h"
#include "support/RepaintCounter.h"
#include "support/SectionTestSupport.h"
#include "support/WidgetTestSupport.h"

#include <limits>

using namespace sectionTesting;

namespace
{
// Tests set parameters directly on the processor, so the panel learns of them only at the next
// tick. Input goes in by calling the children's public callbacks, which needs neither a window nor
// a mouse.
class StretchSectionTest : public SectionFixture<StretchSection>
{
protected:
    // The factor is a playback rate: 1.0 is normal speed and 0.5 is half speed.
    void setStretch (float factor) { set (render::floatParameter (processor, HostParameter::stretch), factor); }
    void setPitch (float semitones) { set (render::floatParameter (processor, HostParameter::pitch), semitones); }
};

TEST_F (StretchSectionTest, ChildrenSitInTheirPlacesOfTheEditor)
{
    struct Place
    {
        const char* id;
        juce::Rectangle<int> bounds;
    };
    // Bounds are in the realtime screen's coordinates, not the panel's. The pitch column repeats
    // the stretch column 371 pixels to the right (97 to 468, 81 to 452), except for the value
    // button, which moves by 370 (126 to 496).
    const Place places[] = {
        { "stretchDownArrow", { 97, 315, 16, 30 } },       { "stretchUpArrow", { 257, 315, 16, 30 } },
        { "stretchPitchDownArrow", { 468, 315, 16, 30 } }, { "stretchPitchUpArrow", { 628, 315, 16, 30 } },
        { "stretchValueButton", { 126, 309, 120, 40 } },   { "stretchPitchValueButton", { 496, 309, 120, 40 } },
        { "stretchSlider", { 81, 362, 209, 40 } },         { "stretchPitchSlider", { 452, 362, 209, 40 } },
    };
    auto& screen = root().getRealtimeScreen();
    for (const auto& place : places)
        EXPECT_EQ (boundsIn (screen, place.id), place.bounds) << place.id;
}

// Follows one drag through its three stages: the start opens a host gesture, each move writes the
// parameter without touching the undo history, and the end records a single step and closes the
// gesture.
TEST_F (StretchSectionTest, ADragPreviewsLiveAndCommitsOneStepWithoutAJumpToLive)
{
    auto& panel = makeSection();
    auto& stretchSlider = slider (panel, "stretchSlider");
    // The counter's absolute value depends on the set-up, so the checks below count from here.
    const int counterBefore = processor.state().stateChangeCounter.load();

    stretchSlider.onDragStart();
    EXPECT_EQ (notices.gestureBegins, 1);
    // Each value differs from the one before, so each preview is a real change and must raise the
    // counter by one.
    const double previews[] = { 0.9, 0.75, 0.6 };
    for (const double value : previews)
    {
        // The synchronous notification runs the slider's change handler before setValue returns,
        // so the parameter can be read on the next line.
        stretchSlider.setValue (value, juce::sendNotificationSync);
        EXPECT_NEAR (render::floatParameter (processor, HostParameter::stretch)->get(), value, 1.0e-6) << "the parameter follows the drag";
    }
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo()) << "previews record nothing";
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counterBefore + 3);
    EXPECT_EQ (notices.gestureEnds, 0);

    stretchSlider.onDragEnd();
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Stretch Change"));
    // Three previews and one commit make four. A commit that also counted the drag's start or end
    // would show up here.
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counterBefore + 4);
    EXPECT_EQ (notices.gestureEnds, 1);
    // Unlike an arrow click, a drag must not ask the playback to jump forward, neither at its end
    // nor on undo or redo.
    EXPECT_FALSE (processor.state().forwardRequested.load());

    TestAccess::undoManager (*editor).undo();
    // Undo goes back to the value from before the drag, 1.0, and not to the last preview but one,
    // 0.75. That holds only if the starting value is remembered at the drag's start, because the
    // previews have already overwritten the parameter.
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 1.0f);
    TestAccess::undoManager (*editor).redo();
    EXPECT_NEAR (render::floatParameter (processor, HostParameter::stretch)->get(), 0.6f, 1.0e-6f);
    EXPECT_FALSE (processor.state().forwardRequested.load());

    // Back where it began: nothing recorded, the gesture still closed.
    tick();
    // The tick lets the panel take up the redone 0.6 before the second drag starts from it.
    // Clearing the history makes the canUndo check below speak for that drag alone.
    TestAccess::undoManager (*editor).clearUndoHistory();
    stretchSlider.onDragStart();
    stretchSlider.setValue (0.8, juce::sendNotificationSync);
    // The drag passes through 0.8 but ends on its starting value, so there is no net change to
    // record.
    stretchSlider.setValue (0.6, juce::sendNotificationSync);
    stretchSlider.onDragEnd();
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (notices.gestureBegins, notices.gestureEnds);
}

TEST_F (StretchSectionTest, StretchSliderTakesHundredthsAndReturnsToNormalSpeed)
{
    auto& panel = makeSection();
    auto& stretchSlider = slider (panel, "stretchSlider");
    EXPECT_DOUBLE_EQ (stretchSlider.getValue(), 1.0) << "before the first tick";
    EXPECT_DOUBLE_EQ (stretchSlider.getDoubleClickReturnValue(), 1.0);

    // Nothing pulls the stretch to 1.0 or to whole numbers; the pitch snaps as in Simple mode.
    using DragMode = juce::Slider::DragMode;
    // These sit close to 1.0 or to the middle of the range, where a snap like the pitch slider's
    // would move them.
    for (const double value : { 0.95, 0.97, 0.99, 0.51 })
    {
        EXPECT_DOUBLE_EQ (stretchSlider.snapValue (value, DragMode::absoluteDrag), value);
        EXPECT_DOUBLE_EQ (stretchSlider.snapValue (value, DragMode::velocityDrag), value);
    }
    // The slider's interval does the rounding, not its snapping: 0.7234 becomes 0.72 in setValue
    // even without a notification.
    stretchSlider.setValue (0.7234, juce::dontSendNotification);
    EXPECT_NEAR (stretchSlider.getValue(), 0.72, 1.0e-9);

    auto& pitchSlider = slider (panel, "stretchPitchSlider");
    // The pull towards zero is wider than the pull towards other whole semitones: 0.45 still falls
    // to 0, while 3.04 snaps to 3 and 3.06 stays.
    EXPECT_DOUBLE_EQ (pitchSlider.snapValue (0.45, DragMode::absoluteDrag), 0.0);
    EXPECT_DOUBLE_EQ (pitchSlider.snapValue (3.04, DragMode::absoluteDrag), 3.0);
    EXPECT_DOUBLE_EQ (pitchSlider.snapValue (3.06, DragMode::absoluteDrag), 3.06);
}

TEST_F (StretchSectionTest, RightPressWithoutAHostMenuReturnsToNormalSpeed)
{
    auto& panel = makeSection();
    auto& stretchSlider = slider (panel, "stretchSlider");
    const auto rightPress = widgetTesting::atCentre (stretchSlider, widgetTesting::rightButton);

    setStretch (0.8f);
    tick();
    // With no host context menu to open, the right press falls back to resetting the stretch,
    // recorded as an ordinary undoable change.
    stretchSlider.mouseDownCallback (rightPress);
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 1.0f);
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Stretch Change"));

    tick();
    // Empties the hint so that the text checked below can only come from the second press.
    editor->setHint ({});
    TestAccess::undoManager (*editor).clearUndoHistory();
    stretchSlider.mouseDownCallback (rightPress);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo()) << "already at 1.0";
    // The slider's hint arrives through a queued task, so the queue has to run before the text is
    // read.
    letHintTasksRun();
    EXPECT_EQ (editor->hint(), "The current stretch is set to 1.00x. The audio plays at 1.00x speed while keeping its pitch.");
}

TEST_F (StretchSectionTest, ArrowsStepByTwentiethsAsOneUndoStepEach)
{
    struct Click
    {
        const char* arrow;
        float start;
        float expected;
    };
    // A click goes to the next multiple of 0.05 in its direction instead of adding 0.05: 0.97 is
    // 19.4 twentieths, so up gives 20 (1.0) and down gives 19 (0.95). At the limits 1.0 and 0.5
    // the value stays, yet the click still records its step and asks for forward.
    const Click clicks[] = {
        { "stretchUpArrow", 0.97f, 1.0f },   { "stretchDownArrow", 0.97f, 0.95f },
        { "stretchUpArrow", 1.0f, 1.0f },    { "stretchDownArrow", 0.5f, 0.5f },
        { "stretchDownArrow", std::numeric_limits<float>::quiet_NaN(), 1.0f }, // the tree's applier writes the default
    };
    auto& panel = makeSection();
    for (const auto& click : clicks)
    {
        // A NaN start is written through the base class's setValue, which takes a normalised
        // value, so that it reaches the parameter without the ordinary setter.
        if (std::isnan (click.start))
            static_cast<juce::AudioProcessorParameter*> (render::floatParameter (processor, HostParameter::stretch))->setValue (click.start);
        else
            setStretch (click.start);
        // Both are reset for each click, so that the step and the forward request found afterwards
        // belong to this click and not to an earlier one.
        TestAccess::undoManager (*editor).clearUndoHistory();
        TestAccess::sharedState (processor).forwardRequested.store (false);

        button (panel, click.arrow).clickCallback();

        EXPECT_NEAR (render::floatParameter (processor, HostParameter::stretch)->get(), click.expected, 1.0e-5f) << click.arrow << " from " << click.start;
        EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Stretch Change")) << click.arrow;
        EXPECT_TRUE (processor.state().forwardRequested.load()) << click.arrow;
    }

    // Both values lie away from their limits, so an arrow that still worked would have somewhere
    // to step.
    setStretch (0.8f);
    setPitch (2.0f);
    TestAccess::undoManager (*editor).clearUndoHistory();
    render::toggleParameter (processor, HostParameter::spindown)->setValueNotifyingHost (1.0f);
    for (const auto* arrow : { "stretchDownArrow", "stretchUpArrow", "stretchPitchDownArrow", "stretchPitchUpArrow" })
        button (panel, arrow).clickCallback();
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo()) << "the arrows rest while spinning down";
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::pitch)->get(), 2.0f);
}

TEST_F (StretchSectionTest, ValueButtonsAskForTheStretchAndTheSharedPitchDialog)
{
    auto& panel = makeSection();
    button (panel, "stretchValueButton").clickCallback();
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::manualStretch));
    button (panel, "stretchPitchValueButton").clickCallback();
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::manualPitch)) << "the same dialog as in Simple mode";
    EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::manualSpeed));
}

TEST_F (StretchSectionTest, FirstTickFollowsTheStretchAndNeverTheSpeed)
{
    // Both parameters are set before the panel exists, so its first tick is what brings the slider
    // from 1.0 to 0.5. The speed of -7 is a decoy: a panel that read it would show another value.
    setStretch (0.5f);
    set (render::floatParameter (processor, HostParameter::speed), -7.0f);
    auto& panel = makeSection();
    auto& stretchSlider = slider (panel, "stretchSlider");

    // The counter is installed as the panel's cached image, which the panel then owns. It goes in
    // before the tick so that the tick's repaints are caught.
    auto& repaints = RepaintCounter::installOn (panel);
    tick();
    EXPECT_DOUBLE_EQ (stretchSlider.getValue(), 0.5);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());

    const ValueReadout readout (makeSectionValueFont());
    const ValueReadout::Column left { 0.0f, 371.0f };
    // The text changes from 1.00x to 0.50x, so the repaint must cover the old text as well as the
    // new, or remains of the old one would stay on screen.
    const auto expected = readout.areaOf (1.0f, left).getUnion (readout.areaOf (0.5f, left));
    EXPECT_EQ (repaints.wholeRepaints, 0);
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (area == expected || stretchSlider.getBounds().contains (area)) << area.toString();
    // Exactly one repaint of the readout is allowed; the others must lie within the slider.
    EXPECT_EQ (std::count (repaints.areas.begin(), repaints.areas.end(), expected), 1);
    // Removing the cached image deletes the counter, so the repaints reference must not be used
    // after this.
    panel.setCachedComponentImage (nullptr);
}

TEST_F (StretchSectionTest, HintsShowTheSlidersValuesAndTheArrowsLimit)
{
    auto& panel = makeSection();
    setStretch (0.75f);
    setPitch (-3.0f);
    // If the speed counted here, the total in the pitch hint would be -8.00 instead of -3.00.
    set (render::floatParameter (processor, HostParameter::speed), -5.0f);
    tick();

    slider (panel, "stretchSlider").mouseEnterCallback();
    letHintTasksRun();
    EXPECT_EQ (editor->hint(), "The current stretch is set to 0.75x. The audio plays at 0.75x speed while keeping its pitch.");
    slider (panel, "stretchPitchSlider").mouseEnterCallback();
    letHintTasksRun();
    EXPECT_EQ (editor->hint(), "The current pitch adjustment is set to -3.00 semitones. Total pitch change is -3.00 semitones.")
        << "stretching keeps the pitch: no speed is added";

    struct Hover
    {
        const char* id;
        juce::String hint;
    };
    for (const auto& hover : { Hover { "stretchDownArrow", "Click to slow the audio down by 0.05x without changing its pitch." },
                               Hover { "stretchUpArrow", "Click to speed the audio up by 0.05x without changing its pitch." },
                               Hover { "stretchPitchDownArrow", "Click to reduce the pitch of the audio by one whole semitone." },
                               Hover { "stretchPitchUpArrow", "Click to increase the pitch of the audio by one whole semitone." },
                               Hover { "stretchValueButton", "Click to manually enter a stretch factor." },
                               Hover { "stretchPitchValueButton", "Click to manually enter a pitch value in semitones." } })
    {
        // The buttons set their hint at once, with no queued task to wait for as with the sliders,
        // and leaving one clears it.
        button (panel, hover.id).mouseEnterCallback();
        EXPECT_EQ (editor->hint(), hover.hint);
        button (panel, hover.id).mouseExitCallback();
        EXPECT_TRUE (editor->hint().isEmpty()) << hover.id;
    }

    // At 0.75x the up arrow described its 0.05x step. At 1.0, its upper limit, the same arrow
    // gives a different hint.
    setStretch (1.0f);
    tick();
    button (panel, "stretchUpArrow").mouseEnterCallback();
    EXPECT_EQ (editor->hint(), siblingEditionHint()) << "at normal speed only the sibling edition goes faster";
}
} // namespace
