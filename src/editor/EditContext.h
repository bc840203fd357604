#pragma once

#include "editor/DialogRequest.h"
#include "processor/HostParameters.h"
#include "processor/SharedStateBlock.h"
#include "processor/StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

struct LevelHistory;

// The material's tempo at the current speed or stretch, and the tempo heard while a spin-down
// slows it further, both in beats per minute.
struct TempoReadouts
{
    float effective = 0.0f;
    float resulting = 0.0f;
};

// The editor as every view sees it: all a view may read of the plug-in and every change it may
// make. The shared state block and the parameters come read-only; each change goes through a
// named helper, which runs undoable edits as one step each (preset marked changed, change
// counted, saved state refreshed, host told). A view takes this in its constructor, polls what
// it shows on a timer of its own and holds neither the window, the processor nor the engine.
// Message thread only.
class EditContext
{
public:
    virtual ~EditContext() = default;

    // --- Reading -------------------------------------------------------------------------
    virtual const SharedStateBlock& state() const = 0;

    // A host parameter's value in its own units (a toggle's as 0 or 1), and the parameter as the
    // host knows it, for the host's own menu of it. Every write goes through an edit below,
    // which opens the host gesture and records the undo step.
    virtual float parameterValue (HostParameter) const = 0;
    virtual const juce::AudioProcessorParameter& hostParameter (HostParameter) const = 0;

    // Whether a spin-down runs; controls locked during it then do nothing.
    bool isSpinningDown() const { return parameterValue (HostParameter::spindown) >= 0.5f; }

    // The level ring the waveform view drains (its only reader).
    virtual LevelHistory& levelHistory() const = 0;

    // The tempo readouts computed now, from the parameters, the mode, the original tempo and the
    // live spin-down rate. The editor's timer publishes the same numbers into the shared state
    // block 60 times a second (effectiveTempo, resultingTempo). A poll that shows them beside
    // other live readouts computes them here, so it never depends on which timer ran first; a
    // hook reads the published ones, which an edit leaves alone until the editor's next tick.
    virtual TempoReadouts tempoReadouts() const = 0;

    // The note name of the working key, and the key heard now ("C / C#" between semitones).
    virtual juce::String getOriginalKeyName() const = 0;
    virtual juce::String getCurrentKeyText() const = 0;

    // A plain-text snapshot of the build, host, machine, settings and engine, for support.
    virtual juce::String diagnosticsReport() const = 0;

    // --- The hint line -------------------------------------------------------------------
    // Written on hover and cleared on exit; the information bar shows it. Empty: no hint.
    virtual const juce::String& hint() const = 0;
    virtual void setHint (const juce::String&) = 0;

    // --- Undoable edits ------------------------------------------------------------------
    // One parameter, clamped to its range, as the step "<stem> Change". With newTransaction
    // false the edit joins the step of the edit before it (a compound edit) and leaves the
    // preset mark; requestForward asks for a jump to the live input after each perform, undo
    // and redo.
    virtual void changeParameter (HostParameter, bool requestForward, bool newTransaction, float value) = 0;

    // A slider drag of a continuous parameter: the start remembers the value and opens the host
    // gesture, previews write inside it without a step, the end records one step (none when the
    // value came back) and closes the gesture.
    virtual void beginParameterDrag (HostParameter) = 0;
    virtual void previewParameter (HostParameter, float value) = 0;
    virtual void commitParameterDrag (HostParameter) = 0;

    // Simple (1), Chop (4) or Stretch (5); other modes and the current one are ignored.
    virtual void changePlaybackMode (int mode) = 0;
    virtual void changeReverb (const Model::Reverb&) = 0;
    virtual void changeOriginalKey (int32_t key) = 0;
    // Starts (true) or cancels a spin-down.
    virtual void changeSpindown (bool start) = 0;
    // The chop window's length or smoothing; the step restores both together.
    virtual void changeChopLength (int32_t lengthId) = 0;
    virtual void changeChopSmoothing (float milliseconds) = 0;

    // One step back or forward in the history; nothing while a slider is being dragged.
    virtual void undo() = 0;
    virtual void redo() = 0;

    // --- Edits outside the undo history --------------------------------------------------
    // They leave the preset's changed mark alone; the session still saves them.
    virtual void toggleGainStage() = 0;
    virtual void toggleHardLimiter() = 0;
    virtual void changeSpindownEngine (int engine) = 0;
    // The original tempo becomes the host's, when the host reports one.
    virtual void adoptHostTempo() = 0;
    // The engine drops its backlog and jumps back to the live input at its next block.
    virtual void requestForward() = 0;

    // --- Requests ------------------------------------------------------------------------
    // A view raises a dialog's flag; the dialog host opens it and only the dialog's buttons
    // take the flag down (the first taker wins). The flags outlive the window.
    virtual bool isDialogRequested (DialogRequest) const = 0;
    virtual void requestDialog (DialogRequest) = 0;
    virtual bool takeDialogRequest (DialogRequest) = 0;
    // Whether the ad banner holds an ad on display; the root view relays the banner's events.
    // Like the dialog flags, it outlives the window.
    virtual bool isAdShowing() const = 0;
    virtual void setAdShowing (bool showing) = 0;

    // --- Presets -------------------------------------------------------------------------
    virtual juce::StringArray presetNames (int folder) const = 0;
    virtual void loadPreset (const juce::String& name, int folder) = 0;
    virtual void saveUserPreset (const juce::String& typedName) = 0;

    // --- Scale ---------------------------------------------------------------------------
    virtual float appliedScale() const = 0;
    virtual bool canFitScale (float scale) const = 0;
    virtual void chooseScale (float scale) = 0;

    // Opens the product's web page in the browser, tagged with where the click came from and
    // `value`. Needs no editor.
    static void openWebLink (const juce::String& value);
};
