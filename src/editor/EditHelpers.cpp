// The edit path: every change a view makes to the model runs through these helpers of the editor.
#include "editor/PluginProcessorEditor.h"

#include "editor/ParameterGesture.h"
#include "platform/Launcher.h"
#include "processor/ParameterRanges.h"
#include "services/HiddenText.h"
#include "HiddenTextStore.h"

// What differs between the speed, pitch and stretch edits.
struct PluginProcessorEditor::ParameterEdit
{
    juce::AudioParameterFloat* PluginProcessor::*parameter;
    bool PluginProcessor::*gestureActive;
    juce::ValueTree (*build) (const juce::AudioParameterFloat*);
    void (*apply) (const juce::ValueTree&, juce::AudioParameterFloat*);
    UndoableStateCommand::Action (*makeAction) (PluginProcessor&, const juce::ValueTree&, const juce::ValueTree&, UndoableStateCommand::Function);
    juce::ValueTree PluginProcessorEditor::*dragStartTree;
    const juce::Identifier* property;
    const ParameterRange* range;
    const char* transactionName;

    // Out-of-range values are pulled in; a value that is not a number passes, and the tree's
    // applier writes the parameter's neutral value for it.
    juce::ValueTree treeWithValue (const PluginProcessor& p, float value) const
    {
        auto tree = build (p.*parameter);
        tree.setProperty (*property, range->clamp (value), nullptr);
        return tree;
    }
};

const PluginProcessorEditor::ParameterEdit PluginProcessorEditor::speedEdit {
    &PluginProcessor::speedParameter, &PluginProcessor::speedGestureActive, &buildSpeedTree, &applySpeedTree,
    &UndoableStateCommand::makeSpeedAction, &PluginProcessorEditor::speedDragStartTree, &StateIds::speedSemitone,
    &ParameterRanges::speed, "Speed Change"
};

const PluginProcessorEditor::ParameterEdit PluginProcessorEditor::pitchEdit {
    &PluginProcessor::pitchParameter, &PluginProcessor::pitchGestureActive, &buildPitchTree, &applyPitchTree,
    &UndoableStateCommand::makePitchAction, &PluginProcessorEditor::pitchDragStartTree, &StateIds::pitchSemitone,
    &ParameterRanges::pitch, "Pitch Change"
};

const PluginProcessorEditor::ParameterEdit PluginProcessorEditor::stretchEdit {
    &PluginProcessor::stretchParameter, &PluginProcessor::stretchGestureActive, &buildStretchTree, &applyStretchTree,
    &UndoableStateCommand::makeStretchAction, &PluginProcessorEditor::stretchDragStartTree, &StateIds::stretchFactor,
    &ParameterRanges::stretch, "Stretch Change"
};

void PluginProcessorEditor::publishStateChange()
{
    pluginProcessor.refreshSerializedInternalState();
    pluginProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void PluginProcessorEditor::performUndoableAction (std::unique_ptr<juce::UndoableAction>& action, const juce::String& transactionName)
{
    undoManager.beginNewTransaction (transactionName);
    undoManager.perform (action.release());

    if (! pluginProcessor.isPresetDirty.load())
        pluginProcessor.isPresetDirty.store (true);
    pluginProcessor.countStateChange();
    publishStateChange();
}

void PluginProcessorEditor::changeParameter (const ParameterEdit& edit, bool requestForward, bool newTransaction, float value)
{
    const auto after = edit.treeWithValue (pluginProcessor, value);
    const auto before = edit.build (pluginProcessor.*edit.parameter);
    std::unique_ptr<juce::UndoableAction> action = edit.makeAction (pluginProcessor, before, after, makePostAction (requestForward));

    if (newTransaction)
    {
        performUndoableAction (action, edit.transactionName);
        return;
    }

    // Joins the step of the edit before it; that edit already marked the preset.
    undoManager.perform (action.release());
    pluginProcessor.countStateChange();
    publishStateChange();
}

void PluginProcessorEditor::beginParameterDrag (const ParameterEdit& edit)
{
    auto* parameter = pluginProcessor.*edit.parameter;
    this->*edit.dragStartTree = edit.build (parameter);
    auto& gestureActive = pluginProcessor.*edit.gestureActive;
    if (parameter != nullptr && ! gestureActive)
    {
        gestureActive = true;
        parameter->beginChangeGesture();
    }
}

void PluginProcessorEditor::previewParameter (const ParameterEdit& edit, float value)
{
    edit.apply (edit.treeWithValue (pluginProcessor, value), pluginProcessor.*edit.parameter);
    makePostAction (false)();
    pluginProcessor.countStateChange();
}

void PluginProcessorEditor::commitParameterDrag (const ParameterEdit& edit)
{
    auto* parameter = pluginProcessor.*edit.parameter;
    const auto now = edit.build (parameter);
    const auto& start = this->*edit.dragStartTree;

    const auto valueIn = [&edit] (const juce::ValueTree& tree) { return static_cast<float> (static_cast<double> (tree[*edit.property])); };
    if (! (valueIn (now) == valueIn (start)))
    {
        std::unique_ptr<juce::UndoableAction> action = edit.makeAction (pluginProcessor, start, now, makePostAction (false));
        performUndoableAction (action, edit.transactionName);
    }

    ParameterGesture::endIfOpen (parameter, pluginProcessor.*edit.gestureActive);
}

void PluginProcessorEditor::changeSpeed (bool requestForward, bool newTransaction, float semitones) { changeParameter (speedEdit, requestForward, newTransaction, semitones); }
void PluginProcessorEditor::changePitch (bool requestForward, bool newTransaction, float semitones) { changeParameter (pitchEdit, requestForward, newTransaction, semitones); }
void PluginProcessorEditor::changeStretch (bool requestForward, bool newTransaction, float factor) { changeParameter (stretchEdit, requestForward, newTransaction, factor); }
void PluginProcessorEditor::beginSpeedDrag() { beginParameterDrag (speedEdit); }
void PluginProcessorEditor::beginPitchDrag() { beginParameterDrag (pitchEdit); }
void PluginProcessorEditor::beginStretchDrag() { beginParameterDrag (stretchEdit); }
void PluginProcessorEditor::previewSpeed (float semitones) { previewParameter (speedEdit, semitones); }
void PluginProcessorEditor::previewPitch (float semitones) { previewParameter (pitchEdit, semitones); }
void PluginProcessorEditor::previewStretch (float factor) { previewParameter (stretchEdit, factor); }
void PluginProcessorEditor::commitSpeedDrag() { commitParameterDrag (speedEdit); }
void PluginProcessorEditor::commitPitchDrag() { commitParameterDrag (pitchEdit); }
void PluginProcessorEditor::commitStretchDrag() { commitParameterDrag (stretchEdit); }

// The latency a speed, stretch or limiter edit changes is reported by the processor itself
// whenever the values it depends on change, so the post actions only carry the forward jump.
PluginProcessorEditor::PostAction PluginProcessorEditor::makePostAction (bool requestForward)
{
    return [editor = juce::Component::SafePointer<PluginProcessorEditor> (this), requestForward] {
        if (editor != nullptr && requestForward)
            editor->requestForward();
    };
}

PluginProcessorEditor::PostAction PluginProcessorEditor::makeSpeedPostAction (bool requestForward) { return makePostAction (requestForward); }
PluginProcessorEditor::PostAction PluginProcessorEditor::makePitchPostAction (bool requestForward) { return makePostAction (requestForward); }
PluginProcessorEditor::PostAction PluginProcessorEditor::makeStretchPostAction (bool requestForward) { return makePostAction (requestForward); }

void PluginProcessorEditor::performNewStep (std::unique_ptr<juce::UndoableAction> action, const juce::String& transactionName)
{
    performUndoableAction (action, transactionName);
}

void PluginProcessorEditor::changePlaybackMode (int mode)
{
    const bool known = mode == PlaybackMode::simple || mode == PlaybackMode::chop || mode == PlaybackMode::stretch;
    if (! known || mode == pluginProcessor.playbackMode.load())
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
    auto tree = buildSpindownTree (pluginProcessor.spindownParameter);
    tree.setProperty (StateIds::isSpinningDown, start ? 1 : 0, nullptr);
    performNewStep (UndoableStateCommand::makeSpindownAction (pluginProcessor, tree), start ? "Spindown Start" : "Spindown Cancel");
}

void PluginProcessorEditor::changeChopLength (int32_t lengthId)
{
    performNewStep (UndoableStateCommand::makeChopAction (pluginProcessor, { lengthId, pluginProcessor.chopSmoothMs.load() }), "Chop Length Change");
}

void PluginProcessorEditor::changeChopSmoothing (float milliseconds)
{
    performNewStep (UndoableStateCommand::makeChopAction (pluginProcessor, { pluginProcessor.chopLengthId.load(), milliseconds }), "Chop Smooth Change");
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

// A drag holds its parameter's gesture open from its start to its commit; a step performed
// outside a drag opens and closes its own within the call.
bool PluginProcessorEditor::isSliderDragUnderway() const
{
    const auto& p = pluginProcessor;
    return p.speedGestureActive || p.pitchGestureActive || p.stretchGestureActive;
}

// The steps write the model themselves; the history's bookkeeping is left to do.
void PluginProcessorEditor::finishHistoryStep (bool done)
{
    pluginProcessor.countStateChange();
    if (done)
        publishStateChange();
}

void PluginProcessorEditor::toggleGainStage()
{
    pluginProcessor.disableGainReduction.store (! pluginProcessor.disableGainReduction.load());
    publishStateChange();
}

void PluginProcessorEditor::toggleHardLimiter()
{
    pluginProcessor.disableLimiter.store (! pluginProcessor.disableLimiter.load());
    publishStateChange();
}

void PluginProcessorEditor::changeSpindownEngine (int engine)
{
    if (ModelNormalise::spindownEngine (pluginProcessor.spindownEngine.load()) == engine)
        return;

    pluginProcessor.spindownEngine.store (engine);
    publishStateChange();
}

void PluginProcessorEditor::adoptHostTempo()
{
    auto& p = pluginProcessor;
    if (p.hasHostTempo.load())
    {
        p.originalTempo.store (p.hostTempo.load());
        p.hostTempoDiffers.store (! (p.hostTempo.load() == p.originalTempo.load()));
    }
    publishStateChange();
}

void PluginProcessorEditor::requestForward()
{
    pluginProcessor.forwardRequested.store (true);
}

namespace
{
// Indexed by DialogRequest.
std::atomic<bool> SharedStateBlock::* const dialogRequestFlags[] = {
    &SharedStateBlock::tempoTargetDialogRequested, &SharedStateBlock::copyrightDialogRequested,
    &SharedStateBlock::savePresetDialogRequested,  &SharedStateBlock::speedDialogRequested,
    &SharedStateBlock::pitchDialogRequested,       &SharedStateBlock::chopSpeedDialogRequested,
    &SharedStateBlock::chopPitchDialogRequested,   &SharedStateBlock::stretchDialogRequested,
};
static_assert (std::size (dialogRequestFlags) == numDialogRequests);
} // namespace

std::atomic<bool>& PluginProcessorEditor::dialogRequestFlag (DialogRequest which) const
{
    return pluginProcessor.*dialogRequestFlags[static_cast<size_t> (which)];
}

bool PluginProcessorEditor::isDialogRequested (DialogRequest which) const { return dialogRequestFlag (which).load(); }
void PluginProcessorEditor::requestDialog (DialogRequest which) { dialogRequestFlag (which).store (true); }
bool PluginProcessorEditor::takeDialogRequest (DialogRequest which) { return dialogRequestFlag (which).exchange (false); }

void PluginProcessorEditor::setAdShowing (bool showing)
{
    pluginProcessor.isAdShowing.store (showing);
}

void EditContext::openWebLink (const juce::String& value)
{
    const auto address = juce::URL (HiddenText::decode (HiddenTextStore::webLinkBaseAddress))
                             .withParameter (HiddenText::decode (HiddenTextStore::webLinkSourceParameter), HiddenText::utmSource())
                             .withParameter (HiddenText::decode (HiddenTextStore::webLinkMediumParameter), HiddenText::utmMedium())
                             .withParameter (HiddenText::decode (HiddenTextStore::webLinkContentParameter), value);
    platform::openWebUrl (address); // refuses anything but a plain https address, an empty one too
}
