// The top bar in a real editor window, clicked and hovered through the window's peer: what
// each tool does to the model and the undo history, and the hints it leaves.
#include "PeerMouse.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "support/EditorFixture.h"
#include "support/RepaintCounter.h"
#include "support/TopBarAccess.h"

#include "sections/TopBarRules.h"

#include <cmath>

namespace
{
// The tests write a starting model straight into the processor's shared state and parameters, send
// pointer events to a child of the bar found by its id, and compare the model, the undo
// descriptions and the editor's hint with what the click should leave. No click or hover works
// until openWindowOver has made the mouse. Model, history and hint are checked as soon as the
// click returns, while captions, button states and visibility follow on a timer poll and are
// waited for with pollUntil. The last test drives a second bar by hand and counts its repaint
// requests instead.
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

class TopBarWindow : public EditorFixture
{
protected:
    // The startup flag is cleared before the editor opens, so that neither the opening nor the
    // first tick runs with a startup still pending. This happens in the constructor, so each test
    // begins with an open editor and only has to place the mouse.
    TopBarWindow()
    {
        TestAccess::sharedState (processor).isStartupPending.store (false);
        openEditor();
        tick();
    }

    // The mouse was made from the editor, so it goes first, while the base fixture that provides
    // the editor is still whole.
    ~TopBarWindow() override { mouse.reset(); }

    TopSection& bar() { return topBarAccess::bar (root()); }
    juce::Component& child (const juce::String& id) { return topBarAccess::child (root(), id); }

    // The centre is converted from the child's own coordinates to the editor's, so nesting inside
    // the bar does not matter. It is worked out afresh on each call and therefore follows a child
    // that has moved.
    juce::Point<float> centreOf (const juce::String& id)
    {
        auto& c = child (id);
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
    }

    // The window opens with this child under the display's pointer, which is where the
    // framework looks for the pointer after a click.
    void openWindowOver (const juce::String& id) { mouse = std::make_unique<PeerMouse> (*editor, centreOf (id).toInt()); }

    void click (const juce::String& id) { mouse->click (centreOf (id), left); }

    // Writing to the model does not by itself renew a hint that is already showing. The first move
    // goes to a point below the bar, where the hint is empty, and the second enters the child
    // again, so the hint is built from the present state.
    void leaveAndEnter (const juce::String& id)
    {
        mouse->moveTo ({ 5.0f, 200.0f });
        mouse->moveTo (centreOf (id));
    }

    // Lets the polls of the editor and the bar run until the condition holds.
    template <typename Condition>
    bool pollUntil (Condition done) { return widgetTesting::pumpUntil (done); }

    // The newest step comes first, which is why oneNewStep looks at index 0.
    juce::StringArray history() const { return TestAccess::undoManager (*editor).getUndoDescriptions(); }

    float speed() const { return render::floatParameter (processor, HostParameter::speed)->get(); }
    float pitch() const { return render::floatParameter (processor, HostParameter::pitch)->get(); }
    float stretch() const { return render::floatParameter (processor, HostParameter::stretch)->get(); }
    bool spinning() const { return render::toggleParameter (processor, HostParameter::spindown)->get(); }

    // Puts the model in place without a click. Callers that check the history must read it after
    // this call, so that only the click's own step is counted.
    void setModel (int mode, float speedValue, float pitchValue, float stretchValue = 1.0f)
    {
        TestAccess::sharedState (processor).playbackMode.store (mode);
        *render::floatParameter (processor, HostParameter::speed) = speedValue;
        *render::floatParameter (processor, HostParameter::pitch) = pitchValue;
        *render::floatParameter (processor, HostParameter::stretch) = stretchValue;
        // Cleared last, so that a request seen after the click was made by the click and is not
        // left over from an earlier case.
        TestAccess::sharedState (processor).forwardRequested.store (false);
    }

    // A click on a button that sets speed, pitch and stretch from a given model.
    struct ModelClick
    {
        // In the cases below the mode decides which parameters a button moves: modes 1 and 4 go
        // through speed, while mode 5 leaves speed alone and goes through stretch together with
        // pitch.
        int mode;
        float speed, pitch, stretch;
        float expectedSpeed, expectedPitch, expectedStretch;
        const char* step;
    };

    void expectClicks (const juce::String& id, std::initializer_list<ModelClick> cases);

    std::unique_ptr<PeerMouse> mouse;
};

// `after` is `before` with one more step, named `name`, on top.
::testing::AssertionResult oneNewStep (const juce::StringArray& before, const juce::StringArray& after, const juce::String& name)
{
    // Both the count and the name must match, so a click that records two steps fails even if the
    // top one has the right name. Older entries are not compared; the failure text prints both
    // lists.
    if (after.size() == before.size() + 1 && after[0] == name)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "history " << after.joinIntoString (" | ") << " after " << before.joinIntoString (" | ");
}

// Every case sets its whole model first, so the cases do not build on each other's results and can
// be reordered. The undo history does keep growing from case to case, hence the comparison with a
// copy taken just before each click.
void TopBarWindow::expectClicks (const juce::String& id, std::initializer_list<ModelClick> cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.speed) + " " + juce::String (c.pitch) + " " + juce::String (c.stretch));
        setModel (c.mode, c.speed, c.pitch, c.stretch);
        const auto before = history();
        click (id);
        EXPECT_NEAR (speed(), c.expectedSpeed, 1e-5f);
        EXPECT_NEAR (pitch(), c.expectedPitch, 1e-5f);
        EXPECT_NEAR (stretch(), c.expectedStretch, 1e-5f);
        EXPECT_TRUE (oneNewStep (before, history(), c.step));
        EXPECT_TRUE (processor.state().forwardRequested.load()) << "a speed or stretch change jumps to live";
    }
}

TEST_F (TopBarWindow, ReverbCyclesAsOneStepPerClickAndItsHintTellsTheNextClick)
{
    openWindowOver ("reverbButton");
    auto& reverb = topBarAccess::child<WrenDrawableButton> (root(), "reverbButton");
    EXPECT_EQ (editor->hint(), "Click to turn on the serial reverb module.");

    struct Step
    {
        bool on;
        int32_t type;
        const char* caption;
    };
    // From off, the clicks go to type 1, then type 2, then off again. Switching off also puts the
    // type back to 1, so the next round starts at serial.
    const Step steps[] = { { true, 1, "Serial" }, { true, 2, "Parallel" }, { false, 1, "Reverb" } };
    for (const auto& step : steps)
    {
        const auto before = history();
        click ("reverbButton");
        EXPECT_EQ (processor.state().UseReverb.load(), step.on);
        EXPECT_EQ (processor.state().ReverbType.load(), step.type);
        EXPECT_TRUE (oneNewStep (before, history(), "Reverb Change"));
        // The pointer has not moved since the click and no poll has been waited for, so the click
        // itself must have renewed the hint. The caption and the lit state below may arrive later.
        EXPECT_EQ (editor->hint(), topBarRules::reverbHint (step.on, step.type)) << "rewritten from the state after the click";
        EXPECT_TRUE (pollUntil ([&] { return reverb.caption == step.caption && reverb.isOn == step.on; })) << step.caption;
        leaveAndEnter ("reverbButton");
        EXPECT_EQ (editor->hint(), topBarRules::reverbHint (step.on, step.type));
    }

    // Each undo must restore the state before the matching click, in reverse order: parallel,
    // serial, off. The captions are left empty because this loop checks only the model.
    for (const auto& back : { Step { true, 2, "" }, Step { true, 1, "" }, Step { false, 1, "" } })
    {
        TestAccess::undoManager (*editor).undo();
        EXPECT_EQ (processor.state().UseReverb.load(), back.on);
        EXPECT_EQ (processor.state().ReverbType.load(), back.type);
    }

    TestAccess::sharedState (processor).ReverbType.store (2); // off and parallel, as only a restored session holds it
    EXPECT_TRUE (pollUntil ([&] { return reverb.caption == "Reverb"; }));
    leaveAndEnter ("reverbButton");
    EXPECT_EQ (editor->hint(), "Click to turn on the serial reverb module.") << "what the click does";
    // Type 2 is still stored here, yet switching on gives type 1. A click that only flipped
    // UseReverb would come up in parallel and contradict the hint just read.
    click ("reverbButton");
    EXPECT_TRUE (processor.state().UseReverb.load());
    EXPECT_EQ (processor.state().ReverbType.load(), 1);

    mouse->moveTo ({ 5.0f, 200.0f });
    EXPECT_EQ (editor->hint(), "");
}

TEST_F (TopBarWindow, HalftimeSetsOrResetsBySpeedOrStretch)
{
    openWindowOver ("halftimeButton");
    EXPECT_EQ (editor->hint(), "Click for halftime (slow down and pitch down an octave). Click again to reset.");

    // A speed of -11.995 still counts as halftime and is reset to 0, while -11.99 does not and is
    // set to -12. Setting clears the pitch, but a reset by speed keeps it, as the 3 semitones in
    // the third case show. In mode 5 the octave is made of stretch 0.5 and pitch -12, and the
    // speed of -3 stays.
    expectClicks ("halftimeButton", {
        { 1, 0.0f, 3.0f, 1.0f, -12.0f, 0.0f, 1.0f, "Speed Change" },
        { 1, -12.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "Speed Change" },
        { 1, -12.0f, 3.0f, 1.0f, 0.0f, 3.0f, 1.0f, "Speed Change" },
        { 1, -11.995f, 3.0f, 1.0f, 0.0f, 3.0f, 1.0f, "Speed Change" },
        { 1, -11.99f, 3.0f, 1.0f, -12.0f, 0.0f, 1.0f, "Speed Change" },
        { 4, 0.0f, 2.0f, 1.0f, -12.0f, 0.0f, 1.0f, "Speed Change" },
        { 5, -3.0f, 2.0f, 1.0f, -3.0f, -12.0f, 0.5f, "Stretch Change" },
        { 5, -3.0f, 0.0f, 0.5f, -3.0f, 0.0f, 1.0f, "Stretch Change" },
    });

    // Setting halftime moves two parameters, speed from 0 to -12 and pitch from 3 to 0. A single
    // undo must bring both back, so they have to be recorded in one step.
    setModel (1, 0.0f, 3.0f);
    click ("halftimeButton");
    TestAccess::undoManager (*editor).undo();
    EXPECT_FLOAT_EQ (speed(), 0.0f);
    EXPECT_FLOAT_EQ (pitch(), 3.0f) << "speed and pitch come back together";
}

TEST_F (TopBarWindow, Rpm33SetsTheStoredShiftOrResets)
{
    openWindowOver ("rpm33Button");
    EXPECT_EQ (editor->hint(), "Click to set the speed to the vinyl classic of 33 and a third RPM.");
    constexpr float rpm33 = topBarRules::rpm33Semitones;

    // Unlike halftime, a reset here also clears the pitch, as the second case shows with 2 going
    // to 0. A speed of -5.19 is near enough to the stored shift to count as set, so it resets. In
    // mode 5 the shift goes to the pitch, and the stretch becomes the matching ratio of about
    // 0.74, which is 33 1/3 divided by 45.
    expectClicks ("rpm33Button", {
        { 1, 0.0f, 2.0f, 1.0f, rpm33, 0.0f, 1.0f, "Speed Change" },
        { 1, rpm33, 2.0f, 1.0f, 0.0f, 0.0f, 1.0f, "Speed Change" },
        { 1, -5.19f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "Speed Change" },
        { 4, -1.0f, 0.0f, 1.0f, rpm33, 0.0f, 1.0f, "Speed Change" },
        { 5, -2.0f, 0.0f, 1.0f, -2.0f, rpm33, 0.7407401f, "Stretch Change" },
        { 5, -2.0f, rpm33, 0.7407401f, -2.0f, 0.0f, 1.0f, "Stretch Change" },
    });
}

TEST_F (TopBarWindow, SpindownStartsAndCancelsAndItsHintTellsTheNextClick)
{
    openWindowOver ("spindownButton");
    auto& button = topBarAccess::child<WrenDrawableButton> (root(), "spindownButton");
    EXPECT_EQ (editor->hint(), "Click to perform a vinyl spindown.");

    auto before = history();
    click ("spindownButton");
    EXPECT_TRUE (spinning());
    EXPECT_TRUE (oneNewStep (before, history(), "Spindown Start"));
    EXPECT_EQ (editor->hint(), "Click to stop vinyl spindown.") << "rewritten from the state after the click";
    EXPECT_TRUE (pollUntil ([&] { return button.isOn; }));
    leaveAndEnter ("spindownButton");
    EXPECT_EQ (editor->hint(), "Click to stop vinyl spindown.");

    before = history();
    click ("spindownButton");
    EXPECT_FALSE (spinning());
    EXPECT_TRUE (oneNewStep (before, history(), "Spindown Cancel"));
    // Cancelling is a step of its own, so undoing it sets the spindown going again and does not
    // return to the state before the start.
    TestAccess::undoManager (*editor).undo();
    EXPECT_TRUE (spinning());
}

// The forward button explains itself while disabled; its hint changes under the pointer as the
// poll sees its state change.
TEST_F (TopBarWindow, ForwardJumpsOnlyWhenBehindAndTellsWhyNot)
{
    openWindowOver ("forwardButton");
    auto& forward = topBarAccess::child<WrenDrawableButton> (root(), "forwardButton");
    // A fresh session is live, so the button starts out disabled. The hint is polled for because
    // the bar learns this from its timer.
    EXPECT_TRUE (pollUntil ([&] { return editor->hint() == "Unavailable while live. The output is already playing the live input."; }));
    EXPECT_TRUE (forward.isDisabled);

    click ("forwardButton");
    EXPECT_FALSE (processor.state().forwardRequested.load());

    // Playing and two seconds behind live is enough to enable the button. The pointer has rested
    // on it throughout, so the new hint has to come from the poll and not from a new hover.
    TestAccess::sharedState (processor).isPlaying.store (true);
    TestAccess::sharedState (processor).secondsBehindLive.store (2.0f);
    EXPECT_TRUE (pollUntil ([&] { return editor->hint() == "Click to fast-forward the audio if it's slowed and too far behind."; }));
    EXPECT_FALSE (forward.isDisabled);
    EXPECT_EQ (widgetTesting::snapshot (forward).getPixelAt (3, 3), juce::Colour (0xFF3F6A16)) << "hovered";

    const auto before = history();
    click ("forwardButton");
    // The exchange reads the request and clears it in one go, so the checks for false further down
    // cannot be met by this click's leftover.
    EXPECT_TRUE (TestAccess::sharedState (processor).forwardRequested.exchange (false));
    EXPECT_EQ (history(), before) << "not undoable";

    // The click itself checks too: the poll that disables the button comes a tick later.
    *render::toggleParameter (processor, HostParameter::spindown) = true;
    click ("forwardButton");
    EXPECT_FALSE (processor.state().forwardRequested.load()) << "spinning down";
    EXPECT_TRUE (pollUntil ([&] { return editor->hint() == "Unavailable during a vinyl spindown."; }));
    *render::toggleParameter (processor, HostParameter::spindown) = false;

    // The button has to be enabled again before the mode changes. Otherwise the next click could
    // be refused because the button is still disabled from the spindown, and the click's own check
    // for chop mode would go untested.
    EXPECT_TRUE (pollUntil ([&] { return ! forward.isDisabled; }));
    TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::chop);
    click ("forwardButton");
    EXPECT_FALSE (processor.state().forwardRequested.load()) << "chop mode";
    EXPECT_TRUE (pollUntil ([&] { return editor->hint() == "Unavailable in Chop mode. Chop catches up by itself at every window."; }));

    mouse->moveTo ({ 5.0f, 200.0f });
    EXPECT_EQ (editor->hint(), "");
}

// The first pixel must have the hover shade and the second a different one, so a bar that painted
// its whole row as hovered would fail.
TEST_F (TopBarWindow, HoveredButtonShowsItsHoverShade)
{
    openWindowOver ("halftimeButton");
    PeerMouse::settle();
    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (picture.getPixelAt (270, 8), juce::Colour (0xFF3F6A16));
    EXPECT_EQ (picture.getPixelAt (224, 8), juce::Colour (0xFF2C5B0C));
}

TEST_F (TopBarWindow, WorkingKeyStepsWithoutTouchingTheAudio)
{
    openWindowOver ("workingKeyDownButton");
    EXPECT_EQ (editor->hint(), "Click to select a lower working key. This will not affect the pitch of the audio.");
    listenToHost();
    *render::toggleParameter (processor, HostParameter::spindown) = true; // the arrows work while spinning down
    // Setting the spindown is itself a parameter write that the listener may record. The list is
    // emptied afterwards so that it can only hold what the click writes.
    notices.writes.clear();

    const auto before = history();
    click ("workingKeyDownButton");
    // The key is stored as a signed count of semitones and only its name wraps at the octave: -1
    // reads as B, and 12 reads as C just like 0.
    EXPECT_EQ (processor.state().originalKey.load(), -1);
    EXPECT_EQ (editor->getOriginalKeyName(), "B");
    EXPECT_TRUE (oneNewStep (before, history(), "Key Change"));
    EXPECT_TRUE (notices.writes.empty()) << "no parameter moved";

    TestAccess::sharedState (processor).originalKey.store (0);
    for (int i = 0; i < 12; ++i)
        click ("workingKeyUpButton");
    EXPECT_EQ (processor.state().originalKey.load(), 12);
    EXPECT_EQ (editor->getOriginalKeyName(), "C");
    EXPECT_EQ (editor->hint(), "Click to select a higher working key. This will not affect the pitch of the audio.");

    // One more than the largest int32_t would overflow. That value is 7 modulo 12, a G, so the
    // step up is stored as 8. The undo must bring back the exact old number and not just the same
    // note.
    TestAccess::sharedState (processor).originalKey.store (std::numeric_limits<int32_t>::max());
    click ("workingKeyUpButton");
    EXPECT_EQ (processor.state().originalKey.load(), 8) << "the note goes on from G to G#";
    TestAccess::undoManager (*editor).undo();
    EXPECT_EQ (processor.state().originalKey.load(), std::numeric_limits<int32_t>::max());
}

TEST_F (TopBarWindow, KeyFixerPutsTheKeyOnAWholeSemitone)
{
    openWindowOver ("keyFixerHotspot");
    struct Case
    {
        int mode;
        float speed, pitch, expectedPitch;
        const char* hint;
    };
    // In modes 1 and 4 the key is speed plus pitch: -1.3 + 0.4 = -0.9 is 0.10 away from -1, so the
    // pitch becomes 0.3. Exact halves go down, as 2.5 becomes 2 and -2.5 becomes -3. In the last
    // case 11.7 would need a pitch of 12.3 to reach 12, but the pitch stays at 12.
    const Case cases[] = {
        { 1, -1.3f, 0.4f, 0.3f, "0.10st" }, { 1, -0.5f, 3.0f, 2.5f, "0.50st" }, { 4, 0.0f, -2.5f, -3.0f, "0.50st" },
        { 5, -5.0f, 1.4f, 1.0f, "0.40st" }, { 1, -0.3f, 12.0f, 12.0f, "0.30st" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.speed) + " " + juce::String (c.pitch));
        setModel (c.mode, c.speed, c.pitch);
        leaveAndEnter ("keyFixerHotspot");
        EXPECT_EQ (editor->hint(), juce::String ("Click to perfect the key of the audio. Current drift is ") + c.hint);

        const auto before = history();
        click ("keyFixerHotspot");
        EXPECT_NEAR (pitch(), c.expectedPitch, 1e-5f);
        EXPECT_NEAR (speed(), c.speed, 1e-5f);
        // This holds for the last case too, where the pitch is already 12 and does not move: the
        // click still records a step.
        EXPECT_TRUE (oneNewStep (before, history(), "Pitch Change"));
        // A pure pitch change does not ask to jump to live, in contrast to the speed and stretch
        // changes in expectClicks.
        EXPECT_FALSE (processor.state().forwardRequested.load());
        if (c.expectedPitch != 12.0f)
        {
            EXPECT_EQ (editor->hint(), "Click to perfect the key of the audio. Current drift is 0.00st") << "read afresh after the click";
        }
    }

    // Nothing to do while spinning down, or for a key total that is not a number (a host can
    // set one): an edit would reset the pitch.
    setModel (1, -1.3f, 0.4f);
    *render::toggleParameter (processor, HostParameter::spindown) = true;
    auto before = history();
    click ("keyFixerHotspot");
    EXPECT_EQ (history(), before);
    EXPECT_NEAR (pitch(), 0.4f, 1e-5f);
    *render::toggleParameter (processor, HostParameter::spindown) = false;

    render::floatParameter (processor, HostParameter::pitch)->setValueNotifyingHost (std::nanf (""));
    // Makes sure the value really arrives as not a number. If the parameter replaced it, the
    // checks below would pass or fail for an unrelated reason.
    ASSERT_TRUE (std::isnan (pitch()));
    leaveAndEnter ("keyFixerHotspot");
    EXPECT_EQ (editor->hint(), "Click to perfect the key of the audio. Current drift is nanst");
    before = history();
    click ("keyFixerHotspot");
    EXPECT_EQ (history(), before);
}

TEST_F (TopBarWindow, TempoFixerRoundsTheTempoBySpeedOrStretch)
{
    openWindowOver ("tempoFixerHotspot");
    // The effective tempo is recomputed by the editor's poll, so it lags behind setModel. Waiting
    // for the expected value keeps the hint and the click from being tested against the previous
    // model's tempo.
    const auto settleTempo = [this] (float expected) {
        return pollUntil ([&] { return std::abs (processor.state().effectiveTempo.load() - expected) < 1e-3f; });
    };

    // An original tempo of 120 at -1 semitone plays at 120 * 2^(-1/12) = 113.265, which is 0.26
    // from 113. The speed for exactly 113 is 12 * log2(113/120) = -1.0405, and the pitch takes up
    // the difference with +0.0405, so the key heard stays at -1.
    setModel (1, -1.0f, 0.0f);
    ASSERT_TRUE (settleTempo (113.2649f));
    leaveAndEnter ("tempoFixerHotspot");
    const juce::String driftHint ("Click to round the tempo of the audio to the next whole number. Current drift is 0.26bpm");
    EXPECT_EQ (editor->hint(), driftHint);
    auto before = history();
    click ("tempoFixerHotspot");
    EXPECT_NEAR (speed(), -1.040539f, 1e-5f);
    EXPECT_NEAR (pitch(), 0.040539f, 1e-5f);
    EXPECT_TRUE (oneNewStep (before, history(), "Pitch Change"));
    EXPECT_TRUE (processor.state().forwardRequested.load());
    EXPECT_EQ (editor->hint(), "Click to round the tempo of the audio to the next whole number. Current drift is 0.00bpm")
        << "the drift after the click, before the editor publishes the new tempo";
    TestAccess::undoManager (*editor).undo();
    EXPECT_FLOAT_EQ (speed(), -1.0f);
    EXPECT_FLOAT_EQ (pitch(), 0.0f);

    // In mode 5 the stretch is the tempo ratio: 0.8333 * 120 = 99.996, which rounds to 100 and
    // gives 100/120 = 0.8333333.
    setModel (5, 0.0f, 0.0f, 0.8333f);
    ASSERT_TRUE (settleTempo (99.996f));
    before = history();
    click ("tempoFixerHotspot");
    EXPECT_NEAR (stretch(), 0.8333333f, 1e-5f);
    EXPECT_TRUE (oneNewStep (before, history(), "Stretch Change"));

    // 201 at half stretch lands exactly between two whole tempos. Rounding down would give
    // 100/201, about 0.005 lower and far outside the tolerance.
    TestAccess::sharedState (processor).originalTempo.store (201.0f);
    setModel (5, 0.0f, 0.0f, 0.5f);
    ASSERT_TRUE (settleTempo (100.5f));
    click ("tempoFixerHotspot");
    EXPECT_NEAR (stretch(), 101.0f / 201.0f, 1e-5f) << "100.5 rounds up to 101";
}

TEST_F (TopBarWindow, TempoFixerLeavesTheModelAloneWithoutASoundTarget)
{
    openWindowOver ("tempoFixerHotspot");
    struct Case
    {
        const char* why;
        int mode;
        float originalTempo;
        bool spin;
        bool nanSpeed;
    };
    // Each row spoils one thing. Without it, the click would have something to round, since 120 at
    // -1 semitone is not a whole tempo, and an unchanged history would prove nothing.
    const Case cases[] = {
        { "spinning down", 1, 120.0f, true, false },  { "original tempo 0", 5, 0.0f, false, false },
        { "negative original tempo", 1, -120.0f, false, false }, { "speed not a number", 1, 120.0f, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        setModel (c.mode, -1.0f, 0.5f, 0.8f);
        TestAccess::sharedState (processor).originalTempo.store (c.originalTempo);
        if (c.nanSpeed)
        {
            // This must come after setModel, which would overwrite it with -1. The next case gets
            // an ordinary speed again in the same way.
            render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (std::nanf (""));
            ASSERT_TRUE (std::isnan (speed()));
        }
        *render::toggleParameter (processor, HostParameter::spindown) = c.spin;
        ASSERT_TRUE (dispatchUntilFastTimersHaveRun (50)) << "the editor's poll, which recomputes the tempo, never ran";

        const auto before = history();
        click ("tempoFixerHotspot");
        EXPECT_EQ (history(), before);
        EXPECT_FLOAT_EQ (pitch(), 0.5f);
        EXPECT_FALSE (processor.state().forwardRequested.load());
    }
}

// The click only leaves a request for the dialog with the processor. The model is untouched, so
// there is nothing to undo, and a running spindown does not block it as it does the fixers.
TEST_F (TopBarWindow, TargetIconAsksForTheDialogAlsoWhileSpinning)
{
    openWindowOver ("targetTempoButton");
    EXPECT_EQ (editor->hint(), "Click to target a tempo. The speed will be automatically chosen for you.");
    *render::toggleParameter (processor, HostParameter::spindown) = true;
    const auto before = history();
    click ("targetTempoButton");
    EXPECT_TRUE (processor.windowRequests().isDialogRequested (DialogRequest::tempoTarget));
    EXPECT_EQ (history(), before);
}

TEST_F (TopBarWindow, RefreshTakesTheHostTempoWithoutAnUndoStep)
{
    listenToHost();
    TestAccess::sharedState (processor).hostTempo.store (128.0f);
    TestAccess::sharedState (processor).hasHostTempo.store (true);
    auto& refresh = child ("refreshTempoButton");
    // The icon is shown only once a poll has seen a host tempo that can be taken over. The mouse
    // is placed after that, because a hidden child gets no pointer events.
    ASSERT_TRUE (pollUntil ([&] { return refresh.isVisible(); }));

    openWindowOver ("refreshTempoButton");
    EXPECT_EQ (editor->hint(), "Click to replace the tempo from the DAW. This will not affect the tempo of the audio.");
    // The click is meant to change the original tempo and almost nothing else. These copies let
    // the checks below show that it leaves no undo step, no counted state change and no changed
    // preset mark, but exactly one state notice.
    const auto before = history();
    const auto counter = processor.state().stateChangeCounter.load();
    const auto dirty = processor.state().isPresetDirty.load();
    const auto noticesBefore = notices.stateNotices;

    click ("refreshTempoButton");
    EXPECT_FLOAT_EQ (processor.state().originalTempo.load(), 128.0f);
    EXPECT_FALSE (processor.state().hostTempoDiffers.load());
    EXPECT_EQ (history(), before);
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counter);
    EXPECT_EQ (processor.state().isPresetDirty.load(), dirty);
    EXPECT_EQ (notices.stateNotices, noticesBefore + 1) << "the session must save the new tempo";
    EXPECT_TRUE (pollUntil ([&] { return ! refresh.isVisible(); }));

    // Without a host tempo (the icon hidden, so reached directly) the state is still published.
    TestAccess::sharedState (processor).hasHostTempo.store (false);
    TestAccess::sharedState (processor).originalTempo.store (90.0f);
    // Calls the handler without the pointer. The cast to a reference throws if the child is of
    // another type, so a wrong id cannot pass unnoticed.
    dynamic_cast<SvgButton&> (refresh).clicked();
    EXPECT_FLOAT_EQ (processor.state().originalTempo.load(), 90.0f);
    EXPECT_EQ (notices.stateNotices, noticesBefore + 2);
}
} // namespace

namespace
{
// The repaints a bar of its own asks for. Requests, not paints: a window's paints also answer the
// window system, whose exposure of a newly mapped window may arrive at any time on a busy machine.
TEST_F (TopBarWindow, PollsRepaintOnlyWhatChanged)
{
    // This bar is separate from the one inside the editor's window but reads the same processor
    // state through the editor. It needs a size of its own, as the areas checked below are in its
    // coordinates.
    TopSection bar (*editor);
    bar.setBounds (0, 0, 742, 39);
    auto& repaints = RepaintCounter::installOn (bar);
    const auto forget = [&repaints] {
        repaints.count = 0;
        repaints.wholeRepaints = 0;
        repaints.areas.clear();
    };
    // The first poll takes in the state and repaints the whole bar, the next the forward button;
    // run here rather than waited for, which on a busy machine may take longer than any wait.
    bar.timerCallback();
    bar.timerCallback();

    // The requests from the two settling polls are dropped here, so the count of 0 below speaks
    // only for polls that found nothing new.
    forget();
    bar.timerCallback();
    // And the polls of the bar's own timer meanwhile.
    ASSERT_TRUE (dispatchUntilFastTimersHaveRun (200)) << "the bar's own timer never polled";
    EXPECT_EQ (repaints.count, 0) << "a poll that sees no change paints nothing";

    *render::floatParameter (processor, HostParameter::pitch) = 0.5f; // the key heard becomes "C / C#"
    ASSERT_TRUE (pollUntil ([&] { return repaints.count > 0; }));
    // The wait above ends at the first request. Running the timers a little longer catches any
    // later request as well, so a repaint outside the readout would still show up in the areas.
    ASSERT_TRUE (dispatchUntilFastTimersHaveRun (100)) << "the message thread's timers never ran";
    EXPECT_EQ (repaints.wholeRepaints, 0);
    for (const auto& area : repaints.areas)
    {
        EXPECT_GE (area.getX(), 520) << "only the Resulting Key readout, not " << area.toString();
        EXPECT_LE (area.getRight(), 666) << area.toString();
    }

    forget();
    // Written straight to the state without a click, so the request for the whole bar can only
    // come from the bar's poll noticing the change.
    TestAccess::sharedState (processor).UseReverb.store (true);
    EXPECT_TRUE (pollUntil ([&] { return repaints.wholeRepaints > 0; })) << "the row's state repaints the whole bar";
}
} // namespace
