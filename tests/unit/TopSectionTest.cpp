// The top bar without a window: its layout at both scales, the rules behind its one-click
// tools, what it paints, and what each poll of the processor changes.
#include "support/EditorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "support/TopBarAccess.h"

#include "editor/KeyNames.h"
#include "sections/TopBarRules.h"
#include "services/DecimalText.h"

#include "support/WidgetTestSupport.h"

#include <bit>
#include <cmath>
#include <limits>

namespace
{
using namespace topBarRules;

// Opens a real editor and reaches the bar and its children through the root view, by id. Tests
// change the processor's shared state and then poll, either all timers with tick or the bar alone
// with timerCallback.
class TopSectionTest : public EditorFixture
{
protected:
    TopSection& openBar()
    {
        // The pending start-up is cleared before the editor opens, so that the bar is built in its
        // ordinary state.
        TestAccess::sharedState (processor).isStartupPending.store (false);
        openEditor();
        return bar();
    }

    // The lookups go through root() afresh on each call, so they also hold after a test opens the
    // editor again for another scale.
    TopSection& bar() { return topBarAccess::bar (root()); }
    juce::Component& child (const juce::String& id) { return topBarAccess::child (root(), id); }
    WrenDrawableButton& toggle (const juce::String& id) { return topBarAccess::child<WrenDrawableButton> (root(), id); }
};

TEST_F (TopSectionTest, ChildrenSitWhereTheBarPlacesThemAtBothScales)
{
    // Bounds are in the bar's own unscaled coordinates and are the same at both scales.
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "workingKeyDownButton", { 471, 8, 10, 15 } }, { "workingKeyUpButton", { 541, 8, 10, 15 } },
        { "keyFixerHotspot", { 564, 3, 59, 35 } },      { "tempoFixerHotspot", { 635, 3, 73, 35 } },
        { "refreshTempoButton", { 713, 6, 12, 12 } },   { "targetTempoButton", { 714, 20, 11, 11 } },
        { "rpm33Button", { 221, 5, 46, 28 } },          { "halftimeButton", { 267, 5, 46, 28 } },
        { "reverbButton", { 313, 5, 46, 28 } },         { "spindownButton", { 359, 5, 46, 28 } },
        { "forwardButton", { 405, 5, 46, 28 } },
    };

    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        // The scale text is saved before the editor opens, so that the new editor finds it.
        folders.saveScaleText (juce::String (scale));
        openBar();
        tick(); // the root view takes up the scale on its first poll
        EXPECT_EQ (bar().getBounds(), juce::Rectangle<int> (0, 0, 742, 39));
        for (const auto& [id, bounds] : expected)
        {
            auto& c = child (id);
            EXPECT_EQ (c.getBounds(), bounds) << id;
            // The scale appears only when a child is mapped into the editor. At 1.5 the key-down
            // button at 471, 8 with size 10 by 15 lands at 706.5, 12 with size 15 by 22.5, so the
            // comparison needs floats.
            EXPECT_EQ (editor->getLocalArea (&c, c.getLocalBounds().toFloat()), bounds.toFloat() * scale) << id;
        }
    }
}

TEST_F (TopSectionTest, MiddleRowButtonsCarryTheirNamesLabelsAndCaptions)
{
    struct Row
    {
        const char* id;
        const char* name;
        const char* caption;
        juce::String label;
    };
    // Component names are checked separately from the ids and do not always match them:
    // "spindownButton" is named "spindDownButton". The non-ASCII labels go through
    // CharPointer_UTF8 because a juce::String built from a plain char pointer expects ASCII.
    const Row rows[] = {
        { "reverbButton", "ReverbButton", "Reverb", {} },
        { "halftimeButton", "HalftimeButton", "Halftime", juce::String (juce::CharPointer_UTF8 ("\xc2\xbd")) },
        { "spindownButton", "spindDownButton", "Spindown", {} },
        { "rpm33Button", "33RpmButton", "RPM", juce::String (juce::CharPointer_UTF8 ("33\xe2\x85\x93")) },
        { "forwardButton", "ForwardButton", "Forward", {} },
    };
    openBar();
    for (const auto& row : rows)
    {
        auto& button = toggle (row.id);
        EXPECT_EQ (button.getName(), row.name);
        EXPECT_EQ (button.caption, row.caption);
        EXPECT_EQ (button.labelText, row.label);
        // An icon must be missing exactly when a label is set, so a button with both or with
        // neither fails.
        EXPECT_EQ (button.icon == nullptr, row.label.isNotEmpty()) << row.id << ": an icon or a label, never both";
    }
    EXPECT_EQ (bar().findChildWithID ("halftimeButton")->getName(), "HalftimeButton");
}

TEST (TopBarRules, WorkingKeyStepsForeverAndKeepsItsNoteBeyondThe32BitRange)
{
    constexpr auto highest = std::numeric_limits<int32_t>::max();
    constexpr auto lowest = std::numeric_limits<int32_t>::min();
    struct Case
    {
        int32_t key;
        int step;
        int32_t expected;
        const char* name;
    };
    // Where a plain step would overflow, the key wraps to a small number with the right note. The
    // highest key is 7 modulo 12, a G, so one up gives 8, G#; the lowest is 4, an E, so one down
    // gives 3, Eb. Elsewhere the step is plain arithmetic, also below zero: -1 is a B.
    const Case cases[] = {
        { 0, -1, -1, "B" },  { 11, 1, 12, "C" },          { highest, 1, 8, "G#" },
        { lowest, -1, 3, "Eb" }, { highest, -1, highest - 1, "F#" }, { lowest, 1, lowest + 1, "F" },
    };
    // Pins the notes at both ends of the range, on which the two wrapped cases rest.
    EXPECT_EQ (KeyNames::noteName (highest), "G");
    EXPECT_EQ (KeyNames::noteName (lowest), "E");
    for (const auto& c : cases)
    {
        EXPECT_EQ (steppedWorkingKey (c.key, c.step), c.expected) << c.key << " " << c.step;
        EXPECT_EQ (KeyNames::noteName (steppedWorkingKey (c.key, c.step)), c.name) << c.key << " " << c.step;
    }
}

TEST (TopBarRules, KeyFixerGoesDownUpToHalfASemitoneAndNeverForANonNumber)
{
    struct Case
    {
        float pitch, total, expected;
    };
    // The result is the pitch plus whatever brings the total to its nearest whole semitone, with
    // halves going down. A total of -0.9 needs -0.1, so 0.4 becomes 0.3; 2.5 goes to 2 and -2.5 to
    // -3. A total of 11.7 lifts the pitch from 12 to 12.3, so 12 is not an upper limit here.
    const Case cases[] = {
        { 0.4f, -0.9f, 0.3f }, { 2.5f, 2.5f, 2.0f }, { 0.0f, -2.5f, -0.5f }, { 1.4f, 1.4f, 1.0f }, { 12.0f, 11.7f, 12.3f }, { 3.0f, 3.0f, 3.0f },
    };
    for (const auto& c : cases)
    {
        const auto pitch = keyFixerPitch (c.pitch, c.total);
        // Stops the test before an empty optional is dereferenced on the next line.
        ASSERT_TRUE (pitch.has_value());
        EXPECT_NEAR (*pitch, c.expected, 1e-5f) << c.pitch << " " << c.total;
    }
    // Infinities are refused as well as NaN, since neither has a nearest whole number.
    for (const float notANumber : { std::nanf (""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        EXPECT_FALSE (keyFixerPitch (0.0f, notANumber).has_value());
}

TEST (TopBarRules, TempoFixerNeedsAWholePositiveTargetAndAPositiveOriginal)
{
    const float nan = std::nanf ("");
    EXPECT_EQ (tempoFixerTarget (113.2649f, 120.0f), std::optional<float> (113.0f));
    // Halves go up here, the opposite of the key fixer.
    EXPECT_EQ (tempoFixerTarget (100.5f, 120.0f), std::optional<float> (101.0f));
    EXPECT_EQ (tempoFixerTarget (99.996f, 120.0f), std::optional<float> (100.0f));
    // 0.4 is positive but rounds to 0, which is no usable tempo. NaN is refused on either side.
    for (const auto& [effective, original] : { std::pair { 0.4f, 120.0f }, std::pair { -3.0f, 120.0f }, std::pair { nan, 120.0f },
                                               std::pair { 120.0f, 0.0f }, std::pair { 120.0f, -5.0f }, std::pair { 120.0f, nan } })
        EXPECT_FALSE (tempoFixerTarget (effective, original).has_value()) << effective << " " << original;

    // The speed is in semitones, 12 x log2 (target / original): 113 / 120 gives about -1.04.
    EXPECT_NEAR (speedForTempo (120.0f, 113.0f), -1.040539f, 1e-5f);
    EXPECT_NEAR (speedForTempo (120.0f, 90.0f), -4.980450f, 1e-5f);
    // The result is kept within -12 and 0. Doubling the tempo would need +12 and gives 0; going
    // from 120 to 10 would need about -43 and gives -12.
    EXPECT_EQ (speedForTempo (120.0f, 240.0f), 0.0f);
    EXPECT_EQ (speedForTempo (120.0f, 10.0f), -12.0f);
}

TEST (TopBarRules, DriftHintsShowTwoDecimals)
{
    // The drift is the distance to the nearest whole number and carries no sign: -0.9 is 0.10 away
    // from -1, and 113.2649 is 0.26 away from 113.
    EXPECT_EQ (formatTwoDecimals (driftFromWhole (2.5f)), "0.50");
    EXPECT_EQ (formatTwoDecimals (driftFromWhole (-2.5f)), "0.50");
    EXPECT_EQ (formatTwoDecimals (driftFromWhole (-0.9f)), "0.10");
    EXPECT_EQ (formatTwoDecimals (driftFromWhole (113.2649f)), "0.26");
    EXPECT_EQ (formatTwoDecimals (driftFromWhole (std::nanf (""))), "nan");
}

TEST (TopBarRules, ReverbCyclesOffSerialParallelAndARestoredOffParallelTurnsOnSerial)
{
    struct Case
    {
        bool on;
        int32_t type;
        bool nextOn;
        int32_t nextType;
        const char* caption;
        const char* hint;
    };
    // Switching off from parallel also sets the type back to 1, so the cycle starts at serial
    // again. The last row is a state the cycle itself never leaves behind, off with type 2, and it
    // too turns on serial. The caption names the current state, while the hint tells what the next
    // click will do.
    const Case cases[] = {
        { false, 1, true, 1, "Reverb", "Click to turn on the serial reverb module." },
        { true, 1, true, 2, "Serial", "Click to turn on the parallel reverb module." },
        { true, 2, false, 1, "Parallel", "Click to turn off the reverb module." },
        { false, 2, true, 1, "Reverb", "Click to turn on the serial reverb module." },
    };
    for (const auto& c : cases)
    {
        const auto next = nextReverbState (c.on, c.type);
        EXPECT_EQ (next.UseReverb, c.nextOn);
        EXPECT_EQ (next.ReverbType, c.nextType);
        EXPECT_EQ (reverbCaption (c.on, c.type), c.caption);
        EXPECT_EQ (reverbHint (c.on, c.type), c.hint);
    }
}

TEST (TopBarRules, HalftimeAnd33AreInPlaceOnlyStrictlyWithinTheTolerance)
{
    // The tolerance is 0.01 semitones and its edge is outside: 0.005 is near enough, while -11.99
    // as a float is just over the limit.
    EXPECT_TRUE (isAtSemitones (-11.995f, -12.0f));
    EXPECT_FALSE (isAtSemitones (-11.99f, -12.0f)) << "the float difference is 0.0100002";
    // The constant lies about 0.0055 below -5.19, within the tolerance.
    EXPECT_TRUE (isAtSemitones (-5.19f, rpm33Semitones));
    EXPECT_FALSE (isAtSemitones (std::nanf (""), -12.0f));
    // A stretch factor is compared as semitones: 0.5 is an octave down, -12, and a shift of s
    // semitones is the factor 2^(s / 12).
    EXPECT_TRUE (isStretchAtSemitones (0.5f, -12.0f));
    EXPECT_TRUE (isStretchAtSemitones (std::exp2 (rpm33Semitones / 12.0f), rpm33Semitones));
    EXPECT_FALSE (isStretchAtSemitones (1.0f, -12.0f));
    // Compares the bits, so even a change in the constant's last binary digit is caught.
    EXPECT_EQ (std::bit_cast<uint32_t> (rpm33Semitones), 0xC0A641C5u);
}

TEST (TopBarRules, ForwardIsOfferedOnlyWhenBehindOutsideChopAndSpindown)
{
    struct Case
    {
        int mode;
        bool spinning, idle, disabled;
        const char* hint;
    };
    // The hints have an order of precedence: Chop first, then the spindown, then being live. The
    // first row has all three reasons at once and must name Chop; the second is spinning but not
    // idle. Modes 1 and 5 behave alike.
    const Case cases[] = {
        { 4, true, true, true, "Unavailable in Chop mode. Chop catches up by itself at every window." },
        { 1, true, false, true, "Unavailable during a vinyl spindown." },
        { 5, false, true, true, "Unavailable while live. The output is already playing the live input." },
        { 1, false, false, false, "Click to fast-forward the audio if it's slowed and too far behind." },
        { 5, false, false, false, "Click to fast-forward the audio if it's slowed and too far behind." },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isForwardDisabled (c.mode, c.spinning, c.idle), c.disabled);
        EXPECT_EQ (forwardHint (c.mode, c.spinning, c.idle), c.hint);
    }

    EXPECT_TRUE (isForwardIdle (false, 3.0f));
    // The lag counts as it would be shown with two decimals: 0.005 becomes 0.00 and is idle, while
    // 0.006 becomes 0.01 and is not.
    EXPECT_TRUE (isForwardIdle (true, 0.005f)) << "half a hundredth rounds to even, to none";
    EXPECT_FALSE (isForwardIdle (true, 0.006f));
    EXPECT_FALSE (isForwardIdle (true, 0.015f));
    // A NaN lag counts as idle, so forward is not offered for it.
    EXPECT_TRUE (isForwardIdle (true, std::nanf ("")));
}

TEST_F (TopSectionTest, TempoOfThirtyNineDigitsIsMeasuredInFull)
{
    auto& top = openBar();
    const auto huge = formatTwoDecimals (3.0e38);
    // 39 digits, the point and two decimals make 42 characters, seven times the length of
    // "120.00".
    ASSERT_EQ (huge.length(), 42);
    // The width has to grow with the text; a measurement cut off at a fixed length or width would
    // fail this.
    EXPECT_GT (top.measureTempoText (huge).getWidth(), 6 * top.measureTempoText ("120.00").getWidth());
}

// One poll at a time: the first repaints everything and leaves the forward button alone; the
// forward button follows one poll after whatever changes its inputs.
TEST_F (TopSectionTest, PollsBringTheRowUpToDateAndTheForwardButtonOneTickLater)
{
    // Playing and two seconds behind, forward has something to catch up, so what disables it below
    // is the mode or the spindown.
    TestAccess::sharedState (processor).isPlaying.store (true);
    TestAccess::sharedState (processor).secondsBehindLive.store (2.0f);
    auto& top = openBar();
    auto& forward = toggle ("forwardButton");
    auto& spindown = toggle ("spindownButton");

    // Calls the bar's timer directly, so exactly one poll runs and no other timer interferes.
    top.timerCallback();
    EXPECT_FALSE (forward.isDisabled) << "the first poll repaints everything and stops there";
    top.timerCallback();
    EXPECT_FALSE (forward.isDisabled);

    TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::chop);
    // A change of mode reaches the forward button in the same poll, while the spindown below takes
    // two.
    top.timerCallback();
    EXPECT_TRUE (forward.isDisabled);
    TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::simple);
    top.timerCallback();
    EXPECT_FALSE (forward.isDisabled);

    *render::toggleParameter (processor, HostParameter::spindown) = true;
    // This poll only turns the spindown button on. Forward still shows its earlier state and
    // follows on the next poll; the same holds when the spindown ends.
    top.timerCallback();
    EXPECT_TRUE (spindown.isOn);
    EXPECT_FALSE (forward.isDisabled);
    top.timerCallback();
    EXPECT_TRUE (forward.isDisabled);

    *render::toggleParameter (processor, HostParameter::spindown) = false;
    top.timerCallback();
    EXPECT_FALSE (spindown.isOn);
    EXPECT_TRUE (forward.isDisabled);
    top.timerCallback();
    EXPECT_FALSE (forward.isDisabled);

    // 0.004 seconds rounds to 0.00 and therefore counts as live.
    TestAccess::sharedState (processor).secondsBehindLive.store (0.004f);
    top.timerCallback();
    EXPECT_TRUE (forward.isDisabled) << "nothing to catch up";
}

TEST_F (TopSectionTest, ReverbStateShowsAfterTheNextPoll)
{
    auto& top = openBar();
    auto& reverb = toggle ("reverbButton");
    struct Step
    {
        bool on;
        int32_t type;
        const char* caption;
    };
    // The third step is off but still has type 2: the caption must go by the switch first, or it
    // would still read "Parallel".
    for (const auto& step : { Step { true, 1, "Serial" }, Step { true, 2, "Parallel" }, Step { false, 2, "Reverb" }, Step { false, 1, "Reverb" } })
    {
        TestAccess::sharedState (processor).UseReverb.store (step.on);
        TestAccess::sharedState (processor).ReverbType.store (step.type);
        top.timerCallback();
        EXPECT_EQ (reverb.isOn, step.on);
        EXPECT_EQ (reverb.caption, step.caption);
    }
}

// The refresh icon is offered only while a host tempo exists and differs from the original one.
TEST_F (TopSectionTest, RefreshIconNeedsAHostTempoThatDiffers)
{
    auto& top = openBar();
    auto& refresh = child ("refreshTempoButton");
    // The differs flag starts out true, so on its own it cannot tell whether there is a host
    // tempo; the icon needs both flags.
    ASSERT_TRUE (processor.state().hostTempoDiffers.load()) << "as before the first audio block";

    top.timerCallback();
    EXPECT_FALSE (refresh.isVisible()) << "no host tempo yet: a click could take nothing";

    // The value is stored before the flag that announces it.
    TestAccess::sharedState (processor).hostTempo.store (128.0f);
    TestAccess::sharedState (processor).hasHostTempo.store (true);
    top.timerCallback();
    EXPECT_TRUE (refresh.isVisible());

    TestAccess::sharedState (processor).hostTempoDiffers.store (false);
    top.timerCallback();
    EXPECT_FALSE (refresh.isVisible());
}

//==============================================================================
// Pictures

struct Spot
{
    // A point in unscaled bar coordinates, multiplied by the scale when it is read from a picture.
    int x, y;
};

// White art and text, including the soft edges of small glyphs, on the dark background.
bool isWhitish (juce::Colour c)
{
    // All three channels have to pass. The button greens fail on red and blue: 0xFF528436, the
    // brightest one probed below, has 82 and 54.
    return c.getRed() > 90 && c.getGreen() > 90 && c.getBlue() > 90;
}

// The white pixels inside a rectangle of bar coordinates, in bar coordinates.
juce::Rectangle<float> whiteExtent (const juce::Image& picture, float scale, juce::Rectangle<int> area)
{
    // The scaled area may end between pixels and is widened to whole ones: at 1.5, x from 483 to
    // 540 becomes 724.5 to 810 and is read from 724.
    const auto scaled = (area.toFloat() * scale).getSmallestIntegerContainer();
    const auto extent = widgetTesting::extentOf (picture.getClippedImage (scaled), isWhitish);
    if (extent.isEmpty())
        return {};
    // The extent is measured from the corner of the clipped image, so it is moved back into the
    // picture before being divided by the scale.
    return extent.translated (scaled.getX(), scaled.getY()).toFloat() / scale;
}

TEST_F (TopSectionTest, PictureOfTheDefaultBarAtBothScales)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        folders.saveScaleText (juce::String (scale));
        openBar();
        // The first tick takes up the scale and the second lets the bar settle, since its first
        // poll leaves part of the row as it was.
        tick();
        tick();
        // The snapshot factor stays 1.0 because the editor itself has already grown with the
        // scale.
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_EQ (picture.getWidth(), juce::roundToInt (742 * scale));
        // Captures the picture by reference, so it also reads the new snapshot taken after the
        // click below. Bar and editor share their top left corner, so only the scale has to be
        // applied.
        const auto at = [&] (Spot s) { return picture.getPixelAt (juce::roundToInt ((float) s.x * scale), juce::roundToInt ((float) s.y * scale)); };

        // Each spot lies three pixels in and down from its button's corner (221, 5 gives 224, 8),
        // on the plain face and clear of icon and caption.
        for (const auto spot : { Spot { 224, 8 }, Spot { 270, 8 }, Spot { 316, 8 }, Spot { 362, 8 } })
            EXPECT_EQ (at (spot), juce::Colour (0xFF2C5B0C)) << spot.x;
        EXPECT_EQ (at ({ 408, 8 }), juce::Colour (0xFF405337)) << "forward waits for a lag";

        // Readouts: each centred on its box, within the caption-free top rows.
        const auto workingKey = whiteExtent (picture, scale, { 483, 0, 57, 24 });
        // 511 is the middle between 471 and 551, the outer edges of the arrows.
        EXPECT_NEAR (workingKey.getCentreX(), 511.0f, 2.0f) << "\"C\" and \"maj/min\" centred in 471..551";
        const auto resultingKey = whiteExtent (picture, scale, { 566, 0, 56, 24 });
        EXPECT_NEAR (resultingKey.getCentreX(), 594.0f, 2.0f);
        const auto tempo = whiteExtent (picture, scale, { 637, 0, 70, 24 });
        EXPECT_NEAR (tempo.getCentreX(), 672.0f, 2.0f);
        EXPECT_GT (tempo.getWidth(), 40.0f) << "\"120.00\"";
        for (const auto& [caption, box] : { std::pair { "Working Key", juce::Rectangle<int> (471, 25, 80, 10) },
                                            std::pair { "Resulting Tempo", juce::Rectangle<int> (637, 25, 70, 10) } })
            EXPECT_FALSE (whiteExtent (picture, scale, box).isEmpty()) << caption;

        EXPECT_FALSE (whiteExtent (picture, scale, { 714, 20, 11, 11 }).isEmpty()) << "target icon";
        EXPECT_TRUE (whiteExtent (picture, scale, { 713, 6, 12, 12 }).isEmpty()) << "no refresh icon without a host tempo";

        toggle ("reverbButton").clicked();
        // The click changes the processor's state; the button shows it only after the bar has
        // polled.
        bar().timerCallback();
        picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (at ({ 316, 8 }), juce::Colour (0xFF528436)) << "reverb on";
        // The processor is shared by both passes, so the reverb is turned off again before the
        // next scale checks the default bar.
        TestAccess::undoManager (*editor).undo();
    }
}

// The bar's own poll shows the tempo of the speed it finds, so the readout never waits for the
// editor's timer to have run before it in the same round.
TEST_F (TopSectionTest, ResultingTempoFollowsTheBarsOwnPollWhicheverTimerRanFirst)
{
    openBar();
    tick();
    // Returns the extent of the white pixels in the tempo box, which stands in for reading the
    // text itself.
    const auto tempoText = [this] {
        return whiteExtent (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), 1.0f, { 637, 0, 70, 24 });
    };
    const auto atFullSpeed = tempoText();

    *render::floatParameter (processor, HostParameter::speed) = -12.0f;
    bar().timerCallback(); // no message has run: the editor's timer has published nothing new
    const auto atOwnPoll = tempoText();
    // Runs all the timers, so this picture is the final state that the bar's own poll has to match
    // already.
    tick();
    const auto settled = tempoText();

    // Speed -12 halves the tempo. Without this check the comparison below could pass on a readout
    // that had never changed.
    EXPECT_LT (settled.getWidth(), atFullSpeed.getWidth()) << "\"60.00\" is narrower than \"120.00\"";
    EXPECT_EQ (atOwnPoll, settled);
}
} // namespace
