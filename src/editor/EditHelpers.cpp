// The edit path: every undoable edit a view makes runs through these helpers of the editor.
#include "editor/PluginProcessorEditor.h"

#include "editor/ParameterGesture.h"
#include "editor/PresetLoader.h"
#include "platform/Launcher.h"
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
    float lowest;
    float highest;
    const char* transactionName;

    // Out-of-range values are pulled in; a value that is not a number passes, and the tree's
    // applier writes the parameter's neutral value for it.
    float clamp (float value) const { return value < lowest ? lowest : (value > highest ? highest : value); }

    juce::ValueTree treeWithValue (const PluginProcessor& p, float value) const
    {
        auto tree = build (p.*parameter);
        tree.setProperty (*property, clamp (value), nullptr);
        return tree;
    }
};

const PluginProcessorEditor::ParameterEdit PluginProcessorEditor::speedEdit {
    &PluginProcessor::speedParameter, &PluginProcessor::speedGestureActive, &buildSpeedTree, &applySpeedTree,
    &UndoableStateCommand::makeSpeedAction, &PluginProcessorEditor::speedDragStartTree, &StateIds::speedSemitone,
    -12.0f, 0.0f, "Speed Change"
};

const PluginProcessorEditor::ParameterEdit PluginProcessorEditor::pitchEdit {
    &PluginProcessor::pitchParameter, &PluginProcessor::pitchGestureActive, &buildPitchTree, &applyPitchTree,
    &UndoableStateCommand::makePitchAction, &PluginProcessorEditor::pitchDragStartTree, &StateIds::pitchSemitone,
    -12.0f, 12.0f, "Pitch Change"
};

const PluginProcessorEditor::ParameterEdit PluginProcessorEditor::stretchEdit {
    &PluginProcessor::stretchParameter, &PluginProcessor::stretchGestureActive, &buildStretchTree, &applyStretchTree,
    &UndoableStateCommand::makeStretchAction, &PluginProcessorEditor::stretchDragStartTree, &StateIds::stretchFactor,
    0.5f, 1.0f, "Stretch Change"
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
            editor->pluginProcessor.forwardRequested.store (true);
    };
}

PluginProcessorEditor::PostAction PluginProcessorEditor::makeSpeedPostAction (bool requestForward) { return makePostAction (requestForward); }
PluginProcessorEditor::PostAction PluginProcessorEditor::makePitchPostAction (bool requestForward) { return makePostAction (requestForward); }
PluginProcessorEditor::PostAction PluginProcessorEditor::makeStretchPostAction (bool requestForward) { return makePostAction (requestForward); }

void PluginProcessorEditor::changePlaybackMode (int mode)
{
    const bool known = mode == PlaybackMode::simple || mode == PlaybackMode::chop || mode == PlaybackMode::stretch;
    if (! known || mode == pluginProcessor.playbackMode.load())
        return;

    std::unique_ptr<juce::UndoableAction> action = UndoableStateCommand::makePlaybackModeAction (pluginProcessor, Model::PlaybackMode { mode });
    performUndoableAction (action, "Playback Mode Change");
}

void PluginProcessorEditor::toggleHardLimiter()
{
    pluginProcessor.disableLimiter.store (! pluginProcessor.disableLimiter.load());
    publishStateChange();
}

void PluginProcessorEditor::openWebLink (const juce::String& value)
{
    const auto address = juce::URL (HiddenText::decode (HiddenTextStore::webLinkBaseAddress))
                             .withParameter (HiddenText::decode (HiddenTextStore::webLinkSourceParameter), HiddenText::utmSource())
                             .withParameter (HiddenText::decode (HiddenTextStore::webLinkMediumParameter), HiddenText::utmMedium())
                             .withParameter (HiddenText::decode (HiddenTextStore::webLinkContentParameter), value);
    platform::openWebUrl (address); // refuses anything but a plain https address, an empty one too
}

void PluginProcessorEditor::loadPreset (const juce::String& name)
{
    loadPresetFile (presetManager->findPresetFile (name));
}

void PluginProcessorEditor::loadPreset (const juce::String& name, int folder)
{
    loadPresetFile (presetManager->getPresetFile (name, folder));
}

void PluginProcessorEditor::loadPresetFile (const juce::File& file)
{
    applyPresetFile (file, pluginProcessor, undoManager);
}
