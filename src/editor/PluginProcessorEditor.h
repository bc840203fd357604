#pragma once

#include "ads/AdServiceEndpoints.h"
#include "editor/EditContext.h"
#include "editor/PresetManager.h"
#include "editor/UndoableStateCommand.h"
#include "processor/PluginProcessor.h"
#include "services/ScalingManager.h"

class PluginInterface;

// The plug-in's window and the one road of its edits. It owns what lives only while the window
// is open: the root view with the whole view tree, the undo history, the scale store, the hint
// line and the values remembered when a slider drag began. The views reach it only as their
// EditContext; every undoable edit runs through performUndoableAction.
class PluginProcessorEditor : public juce::AudioProcessorEditor,
                              public EditContext,
                              private juce::Timer
{
public:
    // The window's ad banner asks `adService` for its ad; tests hand in loopback endpoints.
    explicit PluginProcessorEditor (PluginProcessor&, AdServiceEndpoints adService = AdServiceEndpoints::production());
    ~PluginProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    // --- Reading -------------------------------------------------------------------------
    const SharedStateBlock& state() const override { return pluginProcessor.state(); }
    float parameterValue (HostParameter which) const override { return pluginProcessor.hostParameters().value (which); }
    const juce::AudioProcessorParameter& hostParameter (HostParameter which) const override { return pluginProcessor.hostParameters().parameter (which); }
    LevelHistory& levelHistory() const override { return pluginProcessor.levelHistory(); }
    TempoReadouts tempoReadouts() const override;
    juce::String getOriginalKeyName() const override;
    juce::String getCurrentKeyText() const override;
    juce::String diagnosticsReport() const override;

    const juce::String& hint() const override { return hintText; }
    void setHint (const juce::String& text) override { hintText = text; }

    // --- Edit helpers -------------------------------------------------------------------
    using PostAction = UndoableStateCommand::Function;

    // Performs `action` as a new undo step named `transactionName`, taking it from the caller;
    // marks the preset changed, counts the change, refreshes the saved state and tells the host.
    void performUndoableAction (std::unique_ptr<juce::UndoableAction>& action, const juce::String& transactionName);

    // Set one parameter as an undoable edit "<stem> Change", clamped to its range. With
    // newTransaction false the edit joins the step of the edit before it (a compound edit) and
    // leaves the preset mark. requestForward asks for a jump back to the live input after each
    // perform, undo and redo of the step (nothing once the editor has gone).
    void changeParameter (HostParameter, bool requestForward, bool newTransaction, float value) override;

    // At a slider's drag start: remembers the parameter's tree for the drag's undo step and
    // opens the parameter's host gesture unless one is open.
    void beginParameterDrag (HostParameter) override;

    // While a slider drag holds the parameter's gesture open: write without an undo step.
    void previewParameter (HostParameter, float value) override;

    // At drag end: one undo step from the drag-start tree to the current value (none when the
    // value came back to its start), then the drag's gesture ends.
    void commitParameterDrag (HostParameter) override;

    // What runs after each perform, undo and redo of a parameter step: a requested jump back to
    // the live input. Does nothing once the editor has gone.
    PostAction makePostAction (bool requestForward);

    // Simple (1), Chop (4) or Stretch (5) as an undoable edit; other modes and the current
    // one are ignored.
    void changePlaybackMode (int mode) override;

    // Model fields as undoable edits of their own: the reverb ("Reverb Change"), the working
    // key ("Key Change"), starting or cancelling a spin-down ("Spindown Start", "Spindown
    // Cancel"), and the chop window's length or smoothing ("Chop Length Change", "Chop Smooth
    // Change"; the step holds both, so its undo restores them together).
    void changeReverb (const Model::Reverb&) override;
    void changeOriginalKey (int32_t key) override;
    void changeSpindown (bool start) override;
    void changeChopLength (int32_t lengthId) override;
    void changeChopSmoothing (float milliseconds) override;

    // Undoes or redoes one step of the history. Either way the change counter moves; the saved
    // state is refreshed and the host told only when there was a step to take. While a slider
    // drag holds a parameter's gesture open they do nothing at all: the drag's release records
    // one step from the value it started at, which a step taken meanwhile would make untrue.
    void undo() override;
    void redo() override;

    // Edits outside the undo history that leave the preset's changed mark alone; the session
    // still saves them. The gain stage and the hard limiter flip; the spin-down engine is
    // chosen (the one in use already: nothing happens); the original tempo becomes the host's,
    // when the host reports one.
    void toggleGainStage() override;
    void toggleHardLimiter() override;
    void changeSpindownEngine (int engine) override;
    void adoptHostTempo() override;

    // Asks the engine to drop its backlog and jump back to the live input at its next block.
    void requestForward() override;

    // The dialog request flags: whether one is raised, raising it, and taking it down. Taking
    // succeeds for the first taker only, so a second click that arrives before the host's next
    // poll does nothing.
    bool isDialogRequested (DialogRequest) const override;
    void requestDialog (DialogRequest) override;
    bool takeDialogRequest (DialogRequest) override;

    // Whether the ad banner holds an ad; the root view relays the banner's ready and closed
    // events here. The flag lives with the dialog flags, so it outlives the window.
    bool isAdShowing() const override;
    void setAdShowing (bool showing) override;

    // Refreshes the saved state and tells the host that state other than parameters changed.
    void publishStateChange();

    // The names of the presets in a folder (PresetManager::Folder), sorted.
    juce::StringArray presetNames (int folder) const override;

    // Loads the named preset, from the user folder when it holds one of that name, else from
    // "Default Presets". Nothing happens while a spin-down runs or when the file is no
    // readable preset; a load empties the undo history.
    void loadPreset (const juce::String& name);

    // Loads the named preset from one folder (PresetManager::Folder) only, as a menu listing
    // that folder means it, even when the other folder holds a preset of the same name.
    void loadPreset (const juce::String& name, int folder) override;

    // Saves the current state as a user preset under the typed name, cleaned and made unique
    // so that no stored preset is replaced, without the material's own tempo and key. The
    // preset name becomes the new one and its changed mark clears; a failed write puts both
    // back and shows the reason on the hint line. A save empties the undo history. A name
    // that cleans to nothing saves nothing.
    void saveUserPreset (const juce::String& typedName) override;

    // --- Scale ---------------------------------------------------------------------------
    float appliedScale() const override { return scalingManager.appliedScale; }

    // Whether the window at `scale` fits the display that shows the editor (the main display
    // while it is not on screen). True when no display is known.
    bool canFitScale (float scale) const override;

    // Saves the scale and applies it; the editor stays at 1.0 while the display cannot hold
    // the larger window, and takes the saved scale when it opens where it fits.
    void chooseScale (float scale) override;

    // Takes the saved scale when the editor fits the display at it, else 1.0, and resizes to it.
    void applySavedScale();

    PluginInterface* getPluginInterface() const noexcept { return pluginInterface.get(); }

private:
    friend struct TestAccess;

    // --- What the edit path keeps --------------------------------------------------------
    PluginProcessor& pluginProcessor;
    ScalingManager scalingManager;
    WindowRequests& requests;
    bool scaleRecheckDone = false;
    std::unique_ptr<PluginInterface> pluginInterface;

    juce::UndoManager undoManager { 30000, 30 };
    std::unique_ptr<PresetManager> presetManager; // made after the view tree: no view uses it while being built
    juce::String hintText;
    std::array<juce::ValueTree, numHostParameters> dragStartTrees;

    void timerCallback() override;
    // The load behind loadPreset, for a file already chosen (by name or by its folder).
    void loadPresetFile (const juce::File& file);
    void recheckScaleOnScreen();
    float fittingSavedScale() const;
    void applyScale (float scale);
    float liveSpindownRate() const;
    float liveSpindownSemitones() const;

    void performNewStep (std::unique_ptr<juce::UndoableAction> action, const juce::String& transactionName);
    void finishHistoryStep (bool done);
    bool isSliderDragUnderway() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessorEditor)
};
