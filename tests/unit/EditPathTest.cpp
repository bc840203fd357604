// The edit path: what each edit helper does to the model, the undo history, the preset mark,
// the change counter and the host; the undoable commands; the undo and redo keys.
#include "support/EditorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "screens/RealtimeScreen.h"

namespace
{
// Gives each test an open editor and a record of what the host hears in notices. The small readers
// below take values from the processor, not from the controls, so a test sees what an edit really
// did to the model.
class EditPathTest : public EditorFixture
{
protected:
    // Listening starts only after the editor is open, which keeps notices sent during its
    // construction out of the counts.
    void SetUp() override
    {
        openEditor();
        listenToHost();
    }

    float speed() const { return render::floatParameter (processor, HostParameter::speed)->get(); }
    float pitch() const { return render::floatParameter (processor, HostParameter::pitch)->get(); }
    float stretch() const { return render::floatParameter (processor, HostParameter::stretch)->get(); }
    juce::StringArray steps() const { return TestAccess::undoManager (*editor).getUndoDescriptions(); }
    // A running total, so tests read it before and after an edit and compare the difference.
    int counter() const { return processor.state().stateChangeCounter.load(); }

    // A slider drag as the sections run it: the gesture and the start tree at drag start, the
    // previews, the commit at drag end.
    void dragSpeed (const std::vector<float>& values)
    {
        editor->beginParameterDrag (HostParameter::speed);
        for (float v : values)
            editor->previewParameter (HostParameter::speed, v);
        editor->commitParameterDrag (HostParameter::speed);
    }

    // Evenly spaced values that leave out the start and include the end: ramp (-5, 20) gives
    // -0.25, -0.5 and so on down to -5. A count of 0 gives an empty list.
    static std::vector<float> ramp (float end, int count)
    {
        std::vector<float> values;
        for (int i = 1; i <= count; ++i)
            values.push_back (end * static_cast<float> (i) / static_cast<float> (count));
        return values;
    }

    // Hands the key straight to the screen, so the test needs neither a focused window nor a real
    // key event.
    bool undoKey() { return screen().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), nullptr); }

    RealtimeScreen& screen() { return root().getRealtimeScreen(); }
};

// One edit and all the traces it should leave. The last three numbers count from the moment the
// case's own editor is ready, and gesturePairs is checked against both the begins and the ends.
struct EditCase
{
    const char* name;
    std::function<void (PluginProcessorEditor&)> run;
    float speed, pitch, stretch;
    juce::StringArray steps; // newest first
    bool dirty;
    int counterDelta, stateNotices, gesturePairs;
};

TEST_F (EditPathTest, EachHelperLeavesTheExpectedTraces)
{
    // The third argument of changeParameter decides the history: true starts a new undo step,
    // false joins the current one. Speed 3.0 is clamped to 0, where the parameter already stands,
    // yet the edit still leaves a step, the preset mark, a count and a gesture. The same holds for
    // an unchanged pitch and for NaN, which leaves pitch at 0.
    const EditCase cases[] = {
        { "speed above the range", [] (auto& e) { e.changeParameter (HostParameter::speed, true, true, 3.0f); }, 0.0f, 0.0f, 1.0f, { "Speed Change" }, true, 1, 1, 1 },
        { "speed and stretch below their ranges",
          [] (auto& e) {
              // Clamping works at the lower ends too: -20 becomes -12 and 0.2 becomes 0.5. Both
              // edits start a step of their own, so the history lists two, the later one first.
              e.changeParameter (HostParameter::speed, false, true, -20.0f);
              e.changeParameter (HostParameter::stretch, false, true, 0.2f);
          },
          -12.0f, 0.0f, 0.5f, { "Stretch Change", "Speed Change" }, true, 2, 2, 2 },
        { "compound edit",
          [] (auto& e) {
              // The pitch edit joins the step that speed opened, so one description remains and it
              // is the first edit's. The counter, the host notices and the gestures still register
              // both edits.
              e.changeParameter (HostParameter::speed, true, true, -12.0f);
              e.changeParameter (HostParameter::pitch, false, false, 4.0f);
          },
          -12.0f, 4.0f, 1.0f, { "Speed Change" }, true, 2, 2, 2 },
        { "the value the parameter has", [] (auto& e) { e.changeParameter (HostParameter::pitch, false, true, 0.0f); }, 0.0f, 0.0f, 1.0f, { "Pitch Change" }, true, 1, 1, 1 },
        { "not a number", [] (auto& e) { e.changeParameter (HostParameter::pitch, false, true, std::numeric_limits<float>::quiet_NaN()); }, 0.0f, 0.0f, 1.0f, { "Pitch Change" }, true, 1, 1, 1 },
        { "unknown or current modes",
          [] (auto& e) {
              // A refused mode and the mode already set look alike from outside: no step, no mark,
              // no count and no notice.
              for (int mode : { 2, 6, 1, 0, -1 })
                  e.changePlaybackMode (mode);
          },
          0.0f, 0.0f, 1.0f, {}, false, 0, 0, 0 },
        { "limiter toggled twice",
          [] (auto& e) {
              // Each toggle notifies the host but stays out of the history, the preset mark and
              // the counter. The second toggle brings the flag back, which the check of
              // disableLimiter at the end of the loop relies on.
              e.toggleHardLimiter();
              e.toggleHardLimiter();
          },
          0.0f, 0.0f, 1.0f, {}, false, 0, 2, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case gets its own host, processor and editor, because history, preset mark and
        // parameter values would otherwise leak into the next row.
        TestHost freshHost;
        PluginProcessor& p = freshHost.processor;
        PluginProcessorEditor e (p);
        HostNotices heard;
        p.addListener (&heard);
        // Read after the editor has been built, so that changes made during its construction do
        // not enter the difference.
        const int before = p.state().stateChangeCounter.load();

        c.run (e);

        EXPECT_FLOAT_EQ (render::floatParameter (p, HostParameter::speed)->get(), c.speed);
        EXPECT_FLOAT_EQ (render::floatParameter (p, HostParameter::pitch)->get(), c.pitch);
        EXPECT_FLOAT_EQ (render::floatParameter (p, HostParameter::stretch)->get(), c.stretch);
        EXPECT_EQ (TestAccess::undoManager (e).getUndoDescriptions(), c.steps);
        EXPECT_EQ (p.state().isPresetDirty.load(), c.dirty);
        EXPECT_EQ (p.state().stateChangeCounter.load() - before, c.counterDelta);
        EXPECT_EQ (heard.stateNotices, c.stateNotices);
        EXPECT_EQ (heard.gestureBegins, c.gesturePairs);
        EXPECT_EQ (heard.gestureEnds, c.gesturePairs);
        // Matching totals could hide a gesture opened on one parameter and closed on another, so
        // each parameter is asked as well.
        for (const auto& info : hostParameterTable)
            EXPECT_FALSE (p.hostParameters().isGestureOpen (info.which)) << info.id;
        EXPECT_FALSE (p.state().disableLimiter.load());
        // Locals are destroyed in reverse order, so heard goes before the editor and the
        // processor. It must be unregistered here, or the processor would keep a dangling pointer.
        p.removeListener (&heard);
    }
}

TEST_F (EditPathTest, UndoingACompoundEditRestoresPitchThenSpeedAndRequestsForwardAgain)
{
    // Sets pitch directly, in the 0 to 1 form that the host call expects, so that 3.0 and not the
    // default is the value the joined edit captures as its old one.
    render::floatParameter (processor, HostParameter::pitch)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::pitch)->convertTo0to1 (3.0f));
    editor->changeParameter (HostParameter::speed, true, true, -12.0f);
    editor->changeParameter (HostParameter::pitch, false, false, 0.0f);
    // The exchange checks that the speed edit asked for a forward jump and clears the flag in the
    // same step. Without the clearing, the check after the undo would pass on the old request.
    ASSERT_TRUE (TestAccess::sharedState (processor).forwardRequested.exchange (false));

    notices.writes.clear();
    const int gestureBegins = notices.gestureBegins;
    ASSERT_TRUE (TestAccess::undoManager (*editor).undo());

    EXPECT_FLOAT_EQ (pitch(), 3.0f);
    EXPECT_FLOAT_EQ (speed(), 0.0f);
    // Undo runs the commands of a step backwards: pitch goes from 0 to 3 first, then speed from
    // -12 to 0. Each makes one host write inside its own gesture, hence two writes and two begins.
    ASSERT_EQ (notices.writes.size(), 2u);
    EXPECT_EQ (notices.writes[0].index, render::floatParameter (processor, HostParameter::pitch)->getParameterIndex());
    EXPECT_EQ (notices.writes[1].index, render::floatParameter (processor, HostParameter::speed)->getParameterIndex());
    EXPECT_TRUE (processor.state().forwardRequested.load()) << "the speed step asked for a forward jump";
    EXPECT_EQ (notices.gestureBegins - gestureBegins, 2);
    EXPECT_EQ (notices.gestureBegins, notices.gestureEnds);
}

TEST_F (EditPathTest, JoinedEditLeavesThePresetMarkToTheFirstEdit)
{
    editor->changeParameter (HostParameter::speed, false, true, -3.0f);
    // Clearing the mark between the edits shows which of them sets it. The second edit joins the
    // open step and must leave the mark as it finds it.
    TestAccess::sharedState (processor).isPresetDirty.store (false); // as a preset load would leave it
    editor->changeParameter (HostParameter::pitch, false, false, 2.0f);
    EXPECT_FALSE (processor.state().isPresetDirty.load());
    EXPECT_EQ (steps(), juce::StringArray ("Speed Change"));
}

TEST_F (EditPathTest, SpeedDragAwayFromItsStartBecomesOneStep)
{
    const int before = counter();
    dragSpeed (ramp (-5.0f, 20));

    EXPECT_FLOAT_EQ (speed(), -5.0f);
    EXPECT_EQ (steps(), juce::StringArray ("Speed Change"));
    EXPECT_TRUE (processor.state().isPresetDirty.load());
    EXPECT_EQ (counter() - before, 21) << "once per preview, once at the commit";
    // The 20 previews move the parameter and the counter without a state notice; the single notice
    // belongs to the commit.
    EXPECT_EQ (notices.stateNotices, 1);
    EXPECT_EQ (notices.gestureBegins, 1) << "the drag's own gesture only";
    EXPECT_EQ (notices.gestureEnds, 1);
    EXPECT_FALSE (processor.hostParameters().isGestureOpen (HostParameter::speed));

    // A single undo goes from -5 straight to 0, because the previews left no steps to walk
    // through.
    ASSERT_TRUE (TestAccess::undoManager (*editor).undo());
    EXPECT_FLOAT_EQ (speed(), 0.0f);
}

TEST_F (EditPathTest, SpeedDragBackToItsStartLeavesNoStep)
{
    const int before = counter();
    // 19 previews lead to -5 and one more returns to 0, which makes the 20 counts expected below.
    // The commit adds none, as the value equals the one at drag start.
    auto values = ramp (-5.0f, 19);
    values.push_back (0.0f);
    dragSpeed (values);

    EXPECT_FLOAT_EQ (speed(), 0.0f);
    EXPECT_TRUE (steps().isEmpty());
    EXPECT_FALSE (processor.state().isPresetDirty.load());
    EXPECT_EQ (counter() - before, 20);
    EXPECT_EQ (notices.stateNotices, 0);
    EXPECT_EQ (notices.gestureEnds, 1) << "the drag's gesture still ends";
    EXPECT_FALSE (processor.hostParameters().isGestureOpen (HostParameter::speed));
}

TEST_F (EditPathTest, PitchDragClampsPreviewsAndCommitsOnce)
{
    editor->beginParameterDrag (HostParameter::pitch);
    // The preview itself is clamped, so 30 reaches the model as 12 while the drag is still
    // running, and the commit works from the value already limited.
    editor->previewParameter (HostParameter::pitch, 30.0f);
    EXPECT_FLOAT_EQ (pitch(), 12.0f);
    EXPECT_FALSE (processor.state().forwardRequested.load());
    editor->commitParameterDrag (HostParameter::pitch);

    EXPECT_EQ (steps(), juce::StringArray ("Pitch Change"));
    EXPECT_FALSE (processor.hostParameters().isGestureOpen (HostParameter::pitch));
    EXPECT_EQ (notices.gestureBegins, notices.gestureEnds);
}

TEST_F (EditPathTest, ModeSwitchIsUndoable)
{
    editor->changePlaybackMode (PlaybackMode::stretch);
    EXPECT_EQ (processor.state().playbackMode.load(), PlaybackMode::stretch);
    EXPECT_EQ (steps(), juce::StringArray ("Playback Mode Change"));
    ASSERT_TRUE (TestAccess::undoManager (*editor).undo());
    EXPECT_EQ (processor.state().playbackMode.load(), PlaybackMode::simple);
}

TEST_F (EditPathTest, PostActionOfAClosedEditorDoesNothing)
{
    // The callable outlives the editor that made it, so it has to notice that the editor is gone.
    // Running it must neither touch the destroyed object nor set the forward request.
    auto post = editor->makePostAction (true);
    editor.reset();
    post();
    EXPECT_FALSE (processor.state().forwardRequested.load());
}

//==============================================================================
// Commands

TEST_F (EditPathTest, SpeedCommandJoinsAnOpenDragGestureOrMakesItsOwn)
{
    constexpr auto speedParameter = HostParameter::speed;
    // The lambda can name speedParameter without capturing it because it is a constexpr used only
    // for its value.
    const auto tree = [] (float value) { return buildParameterTree (speedParameter, value); };
    auto& parameters = processor.hostParameters();

    parameters.openGesture (speedParameter); // as a drag start does
    // With a gesture already open, the command writes inside it: begins stays at 1 and ends at 0.
    // Closing the gesture remains the task of whoever opened it.
    UndoableStateCommand::makeParameterAction (processor, speedParameter, tree (0.0f), tree (-4.0f), {})->perform();
    EXPECT_FLOAT_EQ (speed(), -4.0f);
    EXPECT_EQ (notices.gestureBegins, 1) << "the drag's own";
    EXPECT_EQ (notices.gestureEnds, 0);
    EXPECT_TRUE (parameters.isGestureOpen (speedParameter)) << "the drag still owns its gesture";

    // Closing the drag's gesture brings the totals to one begin and one end. The next command
    // finds none open and brackets its single write itself, which makes both totals 2.
    parameters.closeGestureIfOpen (speedParameter);
    notices.writes.clear();
    UndoableStateCommand::makeParameterAction (processor, speedParameter, tree (0.0f), tree (-6.0f), {})->perform();
    EXPECT_FLOAT_EQ (speed(), -6.0f);
    EXPECT_EQ (notices.gestureBegins, 2);
    EXPECT_EQ (notices.gestureEnds, 2);
    EXPECT_EQ (notices.writes.size(), 1u);
    EXPECT_FALSE (parameters.isGestureOpen (speedParameter));
}

TEST_F (EditPathTest, SpindownCommandUndoesToTheStateItCaptured)
{
    // The old state is captured here, while spindown is off. The parameter is switched on before
    // perform runs, so an undo that saved its state only at perform time would bring back "on"
    // instead of "off".
    const auto notSpinning = processor.hostParameters().buildTree (HostParameter::spindown);
    auto action = UndoableStateCommand::makeParameterAction (processor, HostParameter::spindown, notSpinning,
                                                             buildParameterTree (HostParameter::spindown, 1.0f), {});

    render::toggleParameter (processor, HostParameter::spindown)->setValueNotifyingHost (1.0f); // changed by other means meanwhile
    action->perform();
    EXPECT_TRUE (render::toggleParameter (processor, HostParameter::spindown)->get());
    action->undo();
    EXPECT_FALSE (render::toggleParameter (processor, HostParameter::spindown)->get());
}

TEST_F (EditPathTest, FieldCommandsRestoreEveryFieldTheyCaptured)
{
    // Set before the action is made, so 3 and 6 are the values it captures. The action keeps the
    // length at 3 and moves only the smoothing, from 6 to 40.
    TestAccess::sharedState (processor).chopLengthId.store (3);
    TestAccess::sharedState (processor).chopSmoothMs.store (6.0f);
    auto chop = UndoableStateCommand::makeChopAction (processor, Model::Chop { 3, 40.0f });
    chop->perform();
    // Changes a field that the action itself left alone. Undo must still write both captured
    // fields, so the length returns from 8 to 3.
    TestAccess::sharedState (processor).chopLengthId.store (8);
    chop->undo();
    EXPECT_EQ (processor.state().chopLengthId.load(), 3);
    EXPECT_EQ (processor.state().chopSmoothMs.load(), 6.0f);

    // One action carries both the on/off flag and the kind, so a single undo has to bring back
    // "off" and the serial kind together.
    auto reverb = UndoableStateCommand::makeReverbAction (processor, Model::Reverb { true, ReverbKind::parallel });
    reverb->perform();
    EXPECT_TRUE (processor.state().UseReverb.load());
    EXPECT_EQ (processor.state().ReverbType.load(), ReverbKind::parallel);
    reverb->undo();
    EXPECT_FALSE (processor.state().UseReverb.load());
    EXPECT_EQ (processor.state().ReverbType.load(), ReverbKind::serial);

    TestAccess::sharedState (processor).originalKey.store (2);
    auto key = UndoableStateCommand::makeKeyAction (processor, Model::Key { 9 });
    key->perform();
    EXPECT_EQ (processor.state().originalKey.load(), 9);
    key->undo();
    EXPECT_EQ (processor.state().originalKey.load(), 2);
}

TEST_F (EditPathTest, TwoCommandsInOneStepUndoLastFirst)
{
    // The second edit passes false and joins the first, so both commands on the same parameter
    // share one step.
    editor->changeParameter (HostParameter::speed, false, true, -3.0f);
    editor->changeParameter (HostParameter::speed, false, false, -6.0f);
    ASSERT_EQ (steps().size(), 1);

    notices.writes.clear();
    ASSERT_TRUE (TestAccess::undoManager (*editor).undo());
    ASSERT_EQ (notices.writes.size(), 2u);
    // Each command restores its own old value, so the host hears -3 and then 0 and not one jump
    // from -6 to 0. The recorded values are normalised and need converting back.
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->convertFrom0to1 (notices.writes[0].value), -3.0f);
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->convertFrom0to1 (notices.writes[1].value), 0.0f);
}

//==============================================================================
// Undo and redo keys

TEST_F (EditPathTest, UndoAndRedoKeysAreConsumedAndCounted)
{
    using juce::ModifierKeys;
    constexpr int ctrl = ModifierKeys::ctrlModifier;
    constexpr int shift = ModifierKeys::shiftModifier;
    constexpr int alt = ModifierKeys::altModifier;
    struct Case
    {
        int modifiers;
        int code;
        HistoryShortcut command;
    };
    // The undo rows must stay ahead of the others. Each edits speed from 0 to -2 and expects 0
    // after the undo, which leaves the next row its starting point; redo and none rows end at -2.
    // The last row uses code 378, which shares its low byte with 'z' and would match if the code
    // were cut to eight bits.
    const Case cases[] = {
        { ctrl, 'z', HistoryShortcut::undo },          { ctrl, 'Z', HistoryShortcut::undo },
        { ModifierKeys::commandModifier, 'z', HistoryShortcut::undo },
        { ctrl, 'y', HistoryShortcut::redo },          { ctrl, 'Y', HistoryShortcut::redo },
        { ctrl | shift, 'z', HistoryShortcut::redo },  { ctrl | shift, 'Z', HistoryShortcut::redo },
        { ctrl | alt, 'z', HistoryShortcut::none },    { shift, 'z', HistoryShortcut::none },
        { ctrl | shift, 'y', HistoryShortcut::none },  { 0, 'z', HistoryShortcut::none },
        { ctrl, 'x', HistoryShortcut::none },          { ctrl, 'z' + 256, HistoryShortcut::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::KeyPress (c.code, ModifierKeys (c.modifiers), 0).getTextDescription());
        // The rows share one editor, unlike the helper table above, so the history is emptied to
        // leave exactly one step from this row.
        TestAccess::undoManager (*editor).clearUndoHistory();
        editor->changeParameter (HostParameter::speed, false, true, -2.0f);
        // Redo needs something to repeat, so the edit is taken back first and the key has to bring
        // speed to -2 again.
        if (c.command == HistoryShortcut::redo)
            TestAccess::undoManager (*editor).undo();
        // The baselines are read after the preparation, so the differences below belong to the key
        // press alone.
        const float speedBefore = speed();
        const int countBefore = counter();
        const int noticesBefore = notices.stateNotices;

        const bool consumed = screen().keyPressed (juce::KeyPress (c.code, ModifierKeys (c.modifiers), 0), nullptr);

        EXPECT_EQ (consumed, c.command != HistoryShortcut::none);
        EXPECT_EQ (counter() - countBefore, consumed ? 1 : 0);
        EXPECT_EQ (notices.stateNotices - noticesBefore, consumed ? 1 : 0);
        // A key that is not a shortcut must leave speed where the preparation put it, as well as
        // being passed on unconsumed.
        const float expectedSpeed = c.command == HistoryShortcut::undo ? 0.0f : c.command == HistoryShortcut::redo ? -2.0f : speedBefore;
        EXPECT_FLOAT_EQ (speed(), expectedSpeed);
    }
}

TEST_F (EditPathTest, UndoKeyWithAnEmptyHistoryIsConsumedAndCountedButNotReported)
{
    // No edit has been made since SetUp, so there is nothing to undo. The key is still consumed
    // and the counter still rises by one; only the host notice depends on an undo having taken
    // place.
    const int countBefore = counter();
    EXPECT_TRUE (undoKey());
    EXPECT_EQ (counter() - countBefore, 1);
    EXPECT_EQ (notices.stateNotices, 0);
}
} // namespace
