// The edit path: every change a view makes to the model runs through these helpers of the editor.
#include "editor/PluginProcessorEditor.h"

#include "platform/Launcher.h"
#include "services/HiddenText.h"
#include "HiddenTextStore.h"

namespace
{
// The parameter's leaf tree holding `value`. Out-of-range values are pulled in; a value that is
// not a number passes, and the tree's applier writes the parameter's default for it.
juce::ValueTree treeWithValue (HostParameter which, float value)
{
    return buildParameterTree (which, parameterInfo (which).range.clamp (value));
}

// Reads back the number a leaf tree stores under its parameter's own property name. The conversion
// goes through double and then float, so two trees can be compared in the parameter's own
// precision. A leaf without that property reads as 0.
float valueIn (HostParameter which, const juce::ValueTree& tree)
{
    return static_cast<float> (static_cast<double> (tree[juce::Identifier (parameterInfo (which).property)]));
}

juce::String changeStepName (HostParameter which)
{
    return juce::String (parameterInfo (which).stem) + " Change";
}

} // namespace

// The serialized copy is refreshed before the host is told, so a host that answers the notice by
// asking for the state finds the edit already in it. Callers must therefore have finished their
// model writes before they call this.
void PluginProcessorEditor::publishStateChange()
{
    pluginProcessor.refreshSerializedInternalState();
    pluginProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

// The reference parameter is emptied here: release() gives the action to the undo manager, which
// owns and deletes it from then on. The caller must not use its pointer afterwards.
void PluginProcessorEditor::performUndoableAction (std::unique_ptr<juce::UndoableAction>& action, const juce::String& transactionName)
{
    // Without a new transaction the action would be added to the previous step, and one undo would
    // take back both edits.
    undoManager.beginNewTransaction (transactionName);
    undoManager.perform (action.release());

    // The mark is written after the action and only when it is still clear, so a run of edits
    // changes the model's mark once. It has to be set before publishStateChange(), or the
    // refreshed state would miss it.
    if (! pluginProcessor.state().isPresetDirty.load())
        pluginProcessor.changeModel ([] (ModelValues& model) { model.isPresetDirty = true; });
    pluginProcessor.countStateChange();
    publishStateChange();
}

void PluginProcessorEditor::changeParameter (HostParameter which, bool requestForward, bool newTransaction, float value)
{
    // Taken before anything is written, because this tree is what undo puts back. The new value
    // travels as a second complete leaf tree beside it.
    const auto before = pluginProcessor.hostParameters().buildTree (which);
    std::unique_ptr<juce::UndoableAction> action =
        UndoableStateCommand::makeParameterAction (pluginProcessor, which, before, treeWithValue (which, value), makePostAction (requestForward));

    if (newTransaction)
    {
        // The helper counts and publishes as well, so returning here keeps one edit from being
        // counted twice.
        performUndoableAction (action, changeStepName (which));
        return;
    }

    // Joins the step of the edit before it; that edit already marked the preset.
    undoManager.perform (action.release());
    // This path bypasses performUndoableAction(), so the counting and publishing it would have
    // done are repeated here.
    pluginProcessor.countStateChange();
    publishStateChange();
}

void PluginProcessorEditor::beginParameterDrag (HostParameter which)
{
    auto& parameters = pluginProcessor.hostParameters();
    // One slot per parameter, so drags of different parameters don't overwrite each other's start.
    // The tree has to be taken before the first preview, since commitParameterDrag() uses it as
    // the undo target.
    dragStartTrees[parameterInfo (which).index()] = parameters.buildTree (which);
    parameters.openGesture (which);
}

void PluginProcessorEditor::previewParameter (HostParameter which, float value)
{
    // The value is applied directly, past the undo manager, so a drag with hundreds of moves
    // leaves no steps behind. Each move is counted below but not published; the saved state and
    // the host's notice wait for the commit.
    pluginProcessor.hostParameters().applyTree (which, treeWithValue (which, value));
    makePostAction (false)();
    pluginProcessor.countStateChange();
}

void PluginProcessorEditor::commitParameterDrag (HostParameter which)
{
    auto& parameters = pluginProcessor.hostParameters();
    const auto now = parameters.buildTree (which);
    const auto& start = dragStartTrees[parameterInfo (which).index()];

    // Start and end are compared exactly. A drag from 3 to 5 and back to 3 adds no step and leaves
    // the preset's mark alone, while one ending at 3.01 is recorded.
    if (! (valueIn (which, now) == valueIn (which, start)))
    {
        // The previews have already brought the parameter to `now`, so performing the action
        // writes the same value once more; its purpose is to put the pair of trees into the
        // history.
        std::unique_ptr<juce::UndoableAction> action = UndoableStateCommand::makeParameterAction (pluginProcessor, which, start, now, makePostAction (false));
        performUndoableAction (action, changeStepName (which));
    }

    // Closed last, so that the write made by the step still falls inside the drag's gesture. It
    // stands outside the condition because a drag that changed nothing has an open gesture too.
    parameters.closeGestureIfOpen (which);
}

// The latency a speed, stretch or limiter edit changes is reported by the processor itself
// whenever the values it depends on change, so the post actions only carry the forward jump.
PluginProcessorEditor::PostAction PluginProcessorEditor::makePostAction (bool requestForward)
{
    // The function is kept with the action and can run much later, on an undo or redo, so it holds
    // a SafePointer, which turns null when the editor is deleted, and its own copy of the flag.
    return [editor = juce::Component::SafePointer<PluginProcessorEditor> (this), requestForward] {
        if (editor != nullptr && requestForward)
            editor->requestForward();
    };
}

// Takes the action by value, so callers can pass a factory's result directly;
// performUndoableAction() needs a named pointer it can empty.
void PluginProcessorEditor::performNewStep (std::unique_ptr<juce::UndoableAction> action, const juce::String& transactionName)
{
    performUndoableAction (action, transactionName);
}

void PluginProcessorEditor::changePlaybackMode (int mode)
{
    // A mode outside the three, or the one already set, must leave before a step is made:
    // otherwise the history would gain an entry that changes nothing and the preset would be
    // marked as changed.
    const bool known = mode == PlaybackMode::simple || mode == PlaybackMode::chop || mode == PlaybackMode::stretch;
    if (! known || mode == pluginProcessor.state().playbackMode.load())
        return;

    performNewStep (UndoableStateCommand::makePlaybackModeAction (pluginProcessor, Model::PlaybackMode { mode }), "Playback Mode Change");
}

void PluginProcessorEditor::changeReverb (const Model::Reverb& reverb)
{
    performNewStep (UndoableStateCommand::makeReverbAction (pluginProcessor, reverb), "Reverb Change");
}

void PluginProcessorEditor::changeOriginalKey (int32_t key)
{
    performNewStep (UndoableStateCommand::makeKeyAction (pluginProcessor, Model::Key { key }), "Key Change");
}

void PluginProcessorEditor::changeSpindown (bool start)
{
    // The spin-down is a parameter written as 1 to start and 0 to cancel, so both directions share
    // one kind of step. Undoing either puts back the tree read just before it. The empty last
    // argument means no forward jump follows.
    constexpr auto spindown = HostParameter::spindown;
    const auto before = pluginProcessor.hostParameters().buildTree (spindown);
    performNewStep (UndoableStateCommand::makeParameterAction (pluginProcessor, spindown, before, buildParameterTree (spindown, start ? 1.0f : 0.0f), {}),
                    start ? "Spindown Start" : "Spindown Cancel");
}

void PluginProcessorEditor::changeChopLength (int32_t lengthId)
{
    // The action replaces length and smoothing as a pair, so the one not being edited is read from
    // the current state and passed through unchanged. changeChopSmoothing() does the same the
    // other way round.
    performNewStep (UndoableStateCommand::makeChopAction (pluginProcessor, { lengthId, pluginProcessor.state().chopSmoothMs.load() }), "Chop Length Change");
}

void PluginProcessorEditor::changeChopSmoothing (float milliseconds)
{
    performNewStep (UndoableStateCommand::makeChopAction (pluginProcessor, { pluginProcessor.state().chopLengthId.load(), milliseconds }), "Chop Smooth Change");
}

void PluginProcessorEditor::undo()
{
    if (! isSliderDragUnderway())
        finishHistoryStep (undoManager.undo());
}

void PluginProcessorEditor::redo()
{
    if (! isSliderDragUnderway())
        finishHistoryStep (undoManager.redo());
}

// A drag (of a continuous parameter: a toggle has none) holds its parameter's gesture open from its start to its commit; a step performed
// outside a drag opens and closes its own within the call.
bool PluginProcessorEditor::isSliderDragUnderway() const
{
    const auto& parameters = pluginProcessor.hostParameters();
    // One open gesture is enough to hold back undo and redo. Toggles are left out, so a button's
    // gesture does not block the history.
    return std::any_of (std::begin (hostParameterTable), std::end (hostParameterTable),
                        [&] (const auto& info) { return ! info.isToggle() && parameters.isGestureOpen (info.which); });
}

// The steps write the model themselves; the history's bookkeeping is left to do.
void PluginProcessorEditor::finishHistoryStep (bool done)
{
    // Counted even when there was no step to take; only the publishing depends on `done`.
    pluginProcessor.countStateChange();
    if (done)
        publishStateChange();
}

void PluginProcessorEditor::toggleGainStage()
{
    // The flag is read and flipped inside the same model change, so the flip starts from the
    // model's own value and not from a copy a view read earlier.
    pluginProcessor.changeModel ([] (ModelValues& model) { model.disableGainReduction = ! model.disableGainReduction; });
    publishStateChange();
}

void PluginProcessorEditor::toggleHardLimiter()
{
    pluginProcessor.changeModel ([] (ModelValues& model) { model.disableLimiter = ! model.disableLimiter; });
    publishStateChange();
}

void PluginProcessorEditor::changeSpindownEngine (int engine)
{
    // The stored number is normalised before the comparison, so choosing the engine that an
    // out-of-range stored value already stands for counts as no change.
    if (ModelNormalise::spindownEngine (pluginProcessor.state().spindownEngine.load()) == engine)
        return;

    pluginProcessor.changeModel ([engine] (ModelValues& model) { model.spindownEngine = engine; });
    publishStateChange();
}

void PluginProcessorEditor::adoptHostTempo()
{
    pluginProcessor.adoptHostTempo();
    publishStateChange();
}

void PluginProcessorEditor::requestForward()
{
    pluginProcessor.requestForward();
}

bool PluginProcessorEditor::isDialogRequested (DialogRequest which) const { return requests.isDialogRequested (which); }
void PluginProcessorEditor::requestDialog (DialogRequest which) { requests.requestDialog (which); }
bool PluginProcessorEditor::takeDialogRequest (DialogRequest which) { return requests.takeDialogRequest (which); }
bool PluginProcessorEditor::isAdShowing() const { return requests.isAdShowing(); }
void PluginProcessorEditor::setAdShowing (bool showing) { requests.setAdShowing (showing); }

void EditContext::openWebLink (const juce::String& value)
{
    // Each name and value is attached to the URL as a separate parameter, so `value` is never
    // pasted into the address text by hand.
    const auto address = juce::URL (HiddenText::decode (HiddenTextStore::webLinkBaseAddress))
                             .withParameter (HiddenText::decode (HiddenTextStore::webLinkSourceParameter), HiddenText::utmSource())
                             .withParameter (HiddenText::decode (HiddenTextStore::webLinkMediumParameter), HiddenText::utmMedium())
                             .withParameter (HiddenText::decode (HiddenTextStore::webLinkContentParameter), value);
    platform::openWebUrl (address); // refuses anything but a plain https address, an empty one too
}
