#pragma once

#include "ads/AdServiceEndpoints.h"
#include "editor/PresetManager.h"
#include "editor/UndoableStateCommand.h"
#include "processor/PluginProcessor.h"
#include "services/ScalingManager.h"

class PluginInterface;

// The plug-in's window. It owns what lives only while the window is open: the view tree, the
// undo history, the scale store, the hint line and the values remembered when a slider drag
// began. Views receive it in their constructors and change the model only through its edit
// helpers (and the request flags), which run every undoable edit through one road:
// performUndoableAction.
class PluginProcessorEditor : public juce::AudioProcessorEditor,
                              private juce::Timer
{
public:
    // The window's ad banner asks `adService` for its ad; tests hand in loopback endpoints.
    explicit PluginProcessorEditor (PluginProcessor&, AdServiceEndpoints adService = AdServiceEndpoints::production());
    ~PluginProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    // Whether the window at `scale` fits the display that shows the editor (the main display
    // while it is not on screen). True when no display is known.
    bool canFitScale (float scale) const;

    juce::String getOriginalKeyName() const;
    juce::String getCurrentKeyText() const;

    // --- Edit helpers -------------------------------------------------------------------
    using PostAction = UndoableStateCommand::Function;

    // Performs `action` as a new undo step named `transactionName`, taking it from the caller;
    // marks the preset changed, counts the change, refreshes the saved state and tells the host.
    void performUndoableAction (std::unique_ptr<juce::UndoableAction>& action, const juce::String& transactionName);

    // Set one parameter as an undoable edit, clamped to its range. With newTransaction false
    // the edit joins the step of the edit before it (a compound edit) and leaves the preset mark.
    void changeSpeed (bool requestForward, bool newTransaction, float semitones);
    void changePitch (bool requestForward, bool newTransaction, float semitones);
    void changeStretch (bool requestForward, bool newTransaction, float factor);

    // While a slider drag holds the parameter's gesture open: write without an undo step.
    void previewSpeed (float semitones);
    void previewPitch (float semitones);
    void previewStretch (float factor);

    // At drag end: one undo step from the drag-start tree to the current value (none when the
    // value came back to its start), then the drag's gesture ends.
    void commitSpeedDrag();
    void commitPitchDrag();
    void commitStretchDrag();

    // What runs after each perform, undo and redo of a speed, pitch or stretch step: a
    // requested jump back to the live input. Does nothing once the editor has gone.
    PostAction makeSpeedPostAction (bool requestForward);
    PostAction makePitchPostAction (bool requestForward);
    PostAction makeStretchPostAction (bool requestForward);

    // Simple (1), Chop (4) or Stretch (5) as an undoable edit; other modes and the current
    // one are ignored.
    void changePlaybackMode (int mode);

    // Flips the hard limiter; not undoable.
    void toggleHardLimiter();

    // Opens the product's web page in the browser, tagged with where the click came from and
    // `value`. Needs no window: the settings menu and the information bar share it.
    static void openWebLink (const juce::String& value);

    // Refreshes the saved state and tells the host that state other than parameters changed.
    void publishStateChange();

    // Loads the named preset, from the user folder when it holds one of that name, else from
    // "Default Presets". Nothing happens while a spin-down runs or when the file is no
    // readable preset; a load empties the undo history.
    void loadPreset (const juce::String& name);

    // Loads the named preset from one folder (PresetManager::Folder) only, as a menu listing
    // that folder means it, even when the other folder holds a preset of the same name.
    void loadPreset (const juce::String& name, int folder);

    // Takes the saved scale when the editor fits the display at it, else 1.0, and resizes to it.
    void applySavedScale();

    // --- Members the views use directly ---------------------------------------------------
    PluginProcessor& pluginProcessor;
    ScalingManager scalingManager;

private:
    bool scaleRecheckDone = false;
    std::unique_ptr<PluginInterface> pluginInterface;

public:
    juce::UndoManager undoManager { 30000, 30 };
    std::unique_ptr<PresetManager> presetManager; // made after the view tree: no view uses it while being built
    juce::String hintText;
    juce::ValueTree speedDragStartTree;
    juce::ValueTree pitchDragStartTree;
    juce::ValueTree stretchDragStartTree;

    PluginInterface* getPluginInterface() const noexcept { return pluginInterface.get(); }

private:
    struct ParameterEdit;
    static const ParameterEdit speedEdit, pitchEdit, stretchEdit;

    void timerCallback() override;
    // The load behind loadPreset, for a file already chosen (by name or by its folder).
    void loadPresetFile (const juce::File& file);
    void recheckScaleOnScreen();
    float fittingSavedScale() const;
    void applyScale (float scale);
    float liveSpindownRate() const;
    float liveSpindownSemitones() const;

    void changeParameter (const ParameterEdit&, bool requestForward, bool newTransaction, float value);
    void previewParameter (const ParameterEdit&, float value);
    void commitParameterDrag (const ParameterEdit&);
    PostAction makePostAction (bool requestForward);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessorEditor)
};
