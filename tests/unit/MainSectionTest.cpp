// The Simple-mode panel without a window: its layout, the arrows' steps, the poll, the hints and
// the right press's choice between the host's menu and a reset.
#include "sections/MainSection.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "sections/SectionButtons.h"
#include "sections/SectionSlider.h"
#include "sections/ValueReadout.h"
#include "support/RepaintCounter.h"
#include "support/SectionFixture.h"
#include "support/SectionTestSupport.h"

#include <limits>

using namespace sectionTesting;

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Some tests build a lone panel with makeSection(), others use the whole editor's screen through
// root(). Values go in through the parameters, and the panel takes them over on tick(), so
// sliders, readouts and hints with numbers are checked after a tick. Controls are worked by direct
// calls instead of mouse events.
class MainSectionTest : public SectionFixture<MainSection>
{
protected:
    void setSpeed (float semitones) { set (render::floatParameter (processor, HostParameter::speed), semitones); }
    void setPitch (float semitones) { set (render::floatParameter (processor, HostParameter::pitch), semitones); }

    juce::MemoryBlock savedState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
};

TEST_F (MainSectionTest, ChildrenSitInTheirPlacesOfTheEditor)
{
    struct Place
    {
        const char* id;
        juce::Rectangle<int> bounds;
    };
    // The pitch column is the speed column moved right by 371. A value button 120 wide, centred on
    // 185.5, starts at 125.5, which rounds to 126; moved by 371 it starts at 496.5, which becomes
    // 496 and not 497.
    const Place places[] = {
        { "speedDownArrow", { 97, 315, 16, 30 } },    { "speedUpArrow", { 257, 315, 16, 30 } },
        { "pitchDownArrow", { 468, 315, 16, 30 } },   { "pitchUpArrow", { 628, 315, 16, 30 } },
        { "speedValueButton", { 126, 309, 120, 40 } }, { "pitchValueButton", { 496, 309, 120, 40 } }, // 496.5 rounds to even
        { "speedSlider", { 81, 362, 209, 40 } },      { "pitchSlider", { 452, 362, 209, 40 } },
        { "simpleModeButton", { 12, 47, 67, 18 } },   { "chopModeButton", { 79, 47, 67, 18 } },
        { "stretchModeButton", { 146, 47, 67, 18 } }, { "gainStageButton", { 564, 47, 80, 18 } },
        { "limiterButton", { 650, 47, 80, 18 } },
    };
    auto& screen = root().getRealtimeScreen();
    for (const auto& place : places)
        EXPECT_EQ (boundsIn (screen, place.id), place.bounds) << place.id;
}

// A value 0.0005 off a whole number steps as if it were on it: down from -2.9995 gives -4, not -3.
// A value clearly between two, such as -3.4, goes to the next whole number on that side. The rules
// know no limits, as 0 steps up to 1; staying within a parameter's range is checked with the
// arrows below.
TEST_F (MainSectionTest, StepRulesCountValuesNearAWholeNumberAsThatNumber)
{
    struct Step
    {
        float from, down, up;
    };
    for (const auto& step : { Step { -3.0f, -4.0f, -2.0f }, Step { -3.4f, -4.0f, -3.0f }, Step { -2.9995f, -4.0f, -2.0f },
                              Step { -3.0005f, -4.0f, -2.0f }, Step { 0.0f, -1.0f, 1.0f }, Step { 11.5f, 11.0f, 12.0f } })
    {
        EXPECT_FLOAT_EQ (stepDownToMultiple (step.from), step.down) << step.from;
        EXPECT_FLOAT_EQ (stepUpToMultiple (step.from), step.up) << step.from;
    }
    // With a second argument the step has that size instead of 1: 0.97 lies between the multiples
    // 0.95 and 1.0.
    EXPECT_FLOAT_EQ (stepUpToMultiple (0.97f, 0.05f), 1.0f);
    EXPECT_FLOAT_EQ (stepDownToMultiple (0.97f, 0.05f), 0.95f);
    EXPECT_TRUE (std::isnan (stepDownToMultiple (nan))) << "stays in float: no cast of a NaN to an integer";
}

// No tick comes between setting the value and the click, so the step has to start from the
// parameter itself and not from what the panel last polled.
TEST_F (MainSectionTest, ArrowsStepTheParameterAsOneUndoStepEach)
{
    struct Click
    {
        const char* arrow;
        float start;
        float expected;
        // Whether the click must raise forwardRequested: the speed arrows do, even at a limit, the
        // pitch arrows do not.
        bool forward;
    };
    // At the limits a step that changes nothing is still recorded.
    const Click clicks[] = {
        { "speedUpArrow", -3.0f, -2.0f, true },   { "speedDownArrow", -3.0f, -4.0f, true },
        { "speedUpArrow", -3.4f, -3.0f, true },   { "speedDownArrow", -2.9995f, -4.0f, true },
        { "speedUpArrow", 0.0f, 0.0f, true },     { "speedDownArrow", -12.0f, -12.0f, true },
        { "pitchUpArrow", 12.0f, 12.0f, false },  { "pitchDownArrow", 3.0f, 2.0f, false },
    };
    auto& panel = makeSection();
    for (const auto& click : clicks)
    {
        const bool speed = juce::String (click.arrow).startsWith ("speed");
        speed ? setSpeed (click.start) : setPitch (click.start);
        // One editor serves all rows, so the last row's undo step and raised flag are wiped first.
        // Otherwise a pitch row could find the flag left by a speed row.
        TestAccess::undoManager (*editor).clearUndoHistory();
        TestAccess::sharedState (processor).forwardRequested.store (false);

        button (panel, click.arrow).clickCallback();

        auto* parameter = speed ? render::floatParameter (processor, HostParameter::speed) : render::floatParameter (processor, HostParameter::pitch);
        EXPECT_NEAR (parameter->get(), click.expected, 1.0e-4f) << click.arrow << " from " << click.start;
        EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray (speed ? "Speed Change" : "Pitch Change")) << click.arrow;
        EXPECT_EQ (processor.state().forwardRequested.load(), click.forward) << click.arrow;
    }
}

TEST_F (MainSectionTest, ArrowsRestDuringASpinDownWhileValueButtonsAct)
{
    auto& panel = makeSection();
    render::toggleParameter (processor, HostParameter::spindown)->setValueNotifyingHost (1.0f);
    setSpeed (-3.0f);
    setPitch (2.0f);

    for (const auto* arrow : { "speedDownArrow", "speedUpArrow", "pitchDownArrow", "pitchUpArrow" })
        button (panel, arrow).clickCallback();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -3.0f);
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::pitch)->get(), 2.0f);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());

    button (panel, "speedValueButton").clickCallback();
    button (panel, "pitchValueButton").clickCallback();
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::manualSpeed));
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::manualPitch));

    // The synchronous notification runs the slider's listeners inside setValue, so the parameter
    // can be read on the next line.
    slider (panel, "speedSlider").setValue (-5.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -5.0f) << "the sliders do not look at the spin-down";
}

TEST_F (MainSectionTest, ANaNFromTheHostReachesTheReadoutButNotTheSlider)
{
    auto& panel = makeSection();
    // The slider is first brought to -4 so that the tick with the NaN has a known value to leave
    // alone. At the default 0, a skipped update would look the same as a reset.
    setSpeed (-4.0f);
    tick();
    auto& speedSlider = slider (panel, "speedSlider");
    ASSERT_DOUBLE_EQ (speedSlider.getValue(), -4.0);

    static_cast<juce::AudioProcessorParameter*> (render::floatParameter (processor, HostParameter::speed))->setValue (nan); // what a host may hand over
    ASSERT_TRUE (std::isnan (render::floatParameter (processor, HostParameter::speed)->get()));
    tick();
    EXPECT_DOUBLE_EQ (speedSlider.getValue(), -4.0);
    EXPECT_TRUE (panel.createComponentSnapshot (panel.getLocalBounds()).isValid()) << "the readout paints \"nan\"";

    // Stepping a NaN gives a NaN, so the parameter ends at its default 0 and not at a step from
    // the slider's -4. The press is still recorded as one undo step.
    button (panel, "speedDownArrow").clickCallback();
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f) << "the tree's applier writes the default for a NaN";
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Speed Change"));
}

// A tick carries the value one way, from parameter to slider. If moving the slider counted as an
// edit, it would show in the undo history, the change counter or the hint, so all three must stay
// as they were.
TEST_F (MainSectionTest, FirstTickMovesTheSliderQuietlyAndRepaintsOnlyTheLeftReadout)
{
    setSpeed (-5.0f);
    auto& panel = makeSection();
    auto& speedSlider = slider (panel, "speedSlider");
    EXPECT_DOUBLE_EQ (speedSlider.getValue(), 0.0) << "until the first tick";

    const int counterBefore = processor.state().stateChangeCounter.load();
    editor->setHint ("unchanged");
    auto& repaints = RepaintCounter::installOn (panel);
    tick();

    EXPECT_DOUBLE_EQ (speedSlider.getValue(), -5.0);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counterBefore);
    EXPECT_EQ (editor->hint(), "unchanged");

    const ValueReadout readout (makeSectionValueFont());
    const ValueReadout::Column left { 0.0f, 371.0f };
    // The area to redraw covers the old text, for 0, as well as the new one, for -5. Their widths
    // can differ, and redrawing only the new area could leave parts of the old text standing.
    const auto expected = readout.areaOf (0.0f, left).getUnion (readout.areaOf (-5.0f, left));
    EXPECT_EQ (repaints.wholeRepaints, 0);
    // Besides the readout, only the moved slider redraws itself.
    EXPECT_EQ (std::count (repaints.areas.begin(), repaints.areas.end(), expected), 1);
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (area == expected || speedSlider.getBounds().contains (area)) << area.toString();
    EXPECT_EQ (expected.getY(), 92);
    EXPECT_EQ (expected.getBottom(), 141);
    EXPECT_LT (expected.getRight(), 371) << "left column only";

    repaints.count = 0;
    tick();
    EXPECT_EQ (repaints.count, 0) << "an unchanged value repaints nothing";
    // The counter sits in the panel as its cached image, which the component owns, so repaints
    // must not be used after this.
    panel.setCachedComponentImage (nullptr);
}

// The columns' centres are 185.5 and 556.5, while the area has whole pixels, so it may lie up to 1
// off. Its width follows the text, -12 being wider than 0.
TEST_F (MainSectionTest, ReadoutIsCentredOnItsColumnByItsGlyphs)
{
    const ValueReadout readout (makeSectionValueFont());
    for (const float value : { -12.0f, 0.0f, 7.0f })
        for (const auto& column : { ValueReadout::Column { 0.0f, 371.0f }, ValueReadout::Column { 371.0f, 371.0f } })
        {
            const auto area = readout.areaOf (value, column);
            EXPECT_NEAR (area.toFloat().getCentreX(), column.left + column.width / 2.0f, 1.0f) << value;
        }
    EXPECT_GT (readout.areaOf (-12.0f, { 0.0f, 371.0f }).getWidth(), readout.areaOf (0.0f, { 0.0f, 371.0f }).getWidth());
}

// The numbers follow from the polled values: -12 semitones play at 2^(-12/12) = 0.50x, and since
// the slower speed lowers the pitch too, 5 and -12 make a total of -7. Slider hints are shown and
// cleared by delayed tasks, hence letHintTasksRun(); button hints change at once.
TEST_F (MainSectionTest, SliderAndArrowHintsReadThePolledValues)
{
    auto& panel = makeSection();
    setSpeed (-12.0f);
    setPitch (5.0f);
    tick();

    slider (panel, "speedSlider").mouseEnterCallback();
    letHintTasksRun();
    EXPECT_EQ (editor->hint(), "The current speed is set to -12.00 semitones. Resulting playback speed is 0.50x.");

    slider (panel, "pitchSlider").mouseEnterCallback();
    letHintTasksRun();
    EXPECT_EQ (editor->hint(), "The current pitch adjustment is set to 5.00 semitones. Total pitch change is -7.00 semitones.");

    slider (panel, "pitchSlider").mouseExitCallback();
    EXPECT_FALSE (editor->hint().isEmpty()) << "a slider clears its hint 5 ms later";
    letHintTasksRun();
    EXPECT_TRUE (editor->hint().isEmpty());

    struct Hover
    {
        const char* id;
        const char* hint;
    };
    for (const auto& hover : { Hover { "speedDownArrow", "Click to reduce the speed of the audio by one whole semitone." },
                               Hover { "speedUpArrow", "Click to increase the speed of the audio by one whole semitone." },
                               Hover { "pitchDownArrow", "Click to reduce the pitch of the audio by one whole semitone." },
                               Hover { "pitchUpArrow", "Click to increase the pitch of the audio by one whole semitone." },
                               Hover { "speedValueButton", "Click to manually enter a speed value in semitones." },
                               Hover { "pitchValueButton", "Click to manually enter a pitch value in semitones." } })
    {
        button (panel, hover.id).mouseEnterCallback();
        EXPECT_EQ (editor->hint(), hover.hint);
        button (panel, hover.id).mouseExitCallback();
        EXPECT_TRUE (editor->hint().isEmpty()) << hover.id;
    }

    // The up arrow's hint depends on the value. Just below the limit, at -0.01, it is the usual
    // one; at 0, where no step up is left, siblingEditionHint() takes its place. The tick comes
    // before the pointer enters because the hint reads the polled value.
    setSpeed (-0.01f);
    tick();
    button (panel, "speedUpArrow").mouseEnterCallback();
    EXPECT_EQ (editor->hint(), "Click to increase the speed of the audio by one whole semitone.");
    setSpeed (0.0f);
    tick();
    button (panel, "speedUpArrow").mouseEnterCallback();
    EXPECT_EQ (editor->hint(), siblingEditionHint());
    EXPECT_TRUE (editor->hint().startsWith ("Use Veltrune Hightide to make it faster. Please visit https://"));
    EXPECT_TRUE (editor->hint().endsWith (" for more information."));
}

TEST_F (MainSectionTest, AHintTaskOfADeletedPanelDoesNothing)
{
    auto& panel = makeSection();
    slider (panel, "speedSlider").mouseEnterCallback();
    slider (panel, "pitchSlider").mouseExitCallback();
    // The panel goes while the tasks that show one hint and clear another are still waiting. A
    // task that acted anyway would replace or empty the text set next.
    section.reset();
    editor->setHint ("kept");
    letHintTasksRun();
    EXPECT_EQ (editor->hint(), "kept");
}

// With no menu to show, showHostMenuOrReset() sets the parameter to its last argument, here 0, and
// returns true.
TEST_F (MainSectionTest, RightPressWithoutAHostMenuResetsAsOneStep)
{
    auto& screen = root().getRealtimeScreen();
    auto& speedSlider = slider (screen, "speedSlider");
    auto& speedSection = *speedSlider.getParentComponent();
    FakeHostContext hostContext;

    for (const int menuItems : { -2, -1, 0 }) // no context at all, no menu, an empty menu
    {
        editor->setHostContext (menuItems == -2 ? nullptr : &hostContext);
        hostContext.menuItems = menuItems;
        setSpeed (-3.0f);
        tick();
        TestAccess::undoManager (*editor).clearUndoHistory();

        EXPECT_TRUE (showHostMenuOrReset (speedSection, speedSlider, render::floatParameter (processor, HostParameter::speed), 0.0));
        EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f) << menuItems;
        EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Speed Change")) << menuItems;
        tick();
    }
    // Only the rounds with -1 and 0 items had a context to ask, so three presses make two
    // requests.
    EXPECT_EQ (hostContext.requests, 2);
    // The context is local to this test while the editor belongs to the fixture and outlives it,
    // so it is detached here.
    editor->setHostContext (nullptr);

    // Already at 0: nothing to record.
    TestAccess::undoManager (*editor).clearUndoHistory();
    // A reset that changes nothing leaves no undo step, unlike an arrow pressed at its limit.
    EXPECT_TRUE (showHostMenuOrReset (speedSection, speedSlider, render::floatParameter (processor, HostParameter::speed), 0.0));
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
}

// The editor starts in Simple mode, so the first press asks for the mode already in use and must
// record nothing. The second changes the mode and makes one undo step.
TEST_F (MainSectionTest, ModeButtonsChangeTheModeOnlyWhenItDiffers)
{
    auto& screen = root().getRealtimeScreen();
    child<juce::Button> (screen, "simpleModeButton").onClick();
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());

    child<juce::Button> (screen, "chopModeButton").onClick();
    EXPECT_EQ (processor.state().playbackMode.load(), 4);
    EXPECT_EQ (undoSteps (TestAccess::undoManager (*editor)), juce::StringArray ("Playback Mode Change"));
}

TEST_F (MainSectionTest, TogglesFlipWithoutUndoAndTellTheHost)
{
    auto& screen = root().getRealtimeScreen();
    struct Toggle
    {
        const char* id;
        // A pointer to the member lets one loop check both flags. They are inverted: true means
        // the stage is off.
        std::atomic<bool> SharedStateBlock::*disabled;
        const char* offHint;
        const char* onHint;
    };
    for (const auto& toggle : { Toggle { "gainStageButton", &SharedStateBlock::disableGainReduction,
                                         "Click to turn off the 1.5 dB gain stage (headroom before processing).",
                                         "Click to turn on the 1.5 dB gain stage (headroom before processing)." },
                                Toggle { "limiterButton", &SharedStateBlock::disableLimiter,
                                         "Click to turn off the hard limiter (clip prevention).",
                                         "Click to turn on the hard limiter (clip prevention)." } })
    {
        auto& button = child<MainControlButton> (screen, toggle.id);
        button.hoverCallback (true);
        EXPECT_EQ (editor->hint(), toggle.offHint);

        // Baselines are taken right before the click, and the dirty flag is lowered so that
        // raising it would show. The click has to reach the flag, the hint, the host and the saved
        // state, but leave the undo history, the preset and the change counter alone.
        const int counter = processor.state().stateChangeCounter.load();
        const int hostNotices = notices.stateNotices;
        TestAccess::sharedState (processor).isPresetDirty.store (false);
        const auto savedBefore = savedState();
        button.onClick();

        EXPECT_TRUE ((processor.state().*toggle.disabled).load()) << toggle.id;
        EXPECT_EQ (editor->hint(), toggle.onHint) << "the hint offers the opposite at once";
        EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
        EXPECT_FALSE (processor.state().isPresetDirty.load());
        EXPECT_EQ (processor.state().stateChangeCounter.load(), counter);
        EXPECT_EQ (notices.stateNotices, hostNotices + 1);
        EXPECT_NE (savedState(), savedBefore) << "the saved state follows";

        button.hoverCallback (false);
        EXPECT_TRUE (editor->hint().isEmpty());
    }
}
} // namespace
