#pragma once

#include "editor/DialogRequest.h"
#include "processor/ParameterRanges.h"
#include "processor/SharedStateBlock.h"
#include "processor/StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

struct LevelHistory;

// The four host parameters, for reading. Every write goes through an edit helper, which opens
// the host gesture and records the undo step.
struct HostParameters
{
    const juce::AudioParameterFloat* speed = nullptr;
    const juce::AudioParameterFloat* pitch = nullptr;
    const juce::AudioParameterBool* spindown = nullptr;
    const juce::AudioParameterFloat* stretch = nullptr;
};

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
    virtual const HostParameters& parameters() const = 0;

    // Whether a spin-down runs; controls locked during it then do nothing.
    bool isSpinningDown() const { return parameters().spindown != nullptr && parameters().spindown->get(); }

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
    // One parameter, clamped to its range. With newTransaction false the edit joins the step
    // of the edit before it (a compound edit) and leaves the preset mark; requestForward asks
    // for a jump to the live input after each perform, undo and redo.
    virtual void changeSpeed (bool requestForward, bool newTransaction, float semitones) = 0;
    virtual void changePitch (bool requestForward, bool newTransaction, float semitones) = 0;
    virtual void changeStretch (bool requestForward, bool newTransaction, float factor) = 0;

    // A slider drag: the start remembers the value and opens the host gesture, previews write
    // inside it without a step, the end records one step (none when the value came back) and
    // closes the gesture.
    virtual void beginSpeedDrag() = 0;
    virtual void beginPitchDrag() = 0;
    virtual void beginStretchDrag() = 0;
    virtual void previewSpeed (float semitones) = 0;
    virtual void previewPitch (float semitones) = 0;
    virtual void previewStretch (float factor) = 0;
    virtual void commitSpeedDrag() = 0;
    virtual void commitPitchDrag() = 0;
    virtual void commitStretchDrag() = 0;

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

// What the controls of one continuous host parameter share: its range and default, the
// parameter to read, and the edit helpers that change it outright and by a slider drag.
struct EditableParameter
{
    const ParameterRange& range;
    const juce::AudioParameterFloat* HostParameters::*parameter;
    void (EditContext::*change) (bool requestForward, bool newTransaction, float value);
    void (EditContext::*beginDrag)();
    void (EditContext::*previewDrag) (float value);
    void (EditContext::*commitDrag)();

    // The parameter's current value in its own units; its default when the context has no
    // such parameter.
    float valueIn (const EditContext& edit) const
    {
        const auto* p = edit.parameters().*parameter;
        return p != nullptr ? p->get() : range.defaultValue;
    }
};

namespace EditableParameters
{
inline const EditableParameter speed { ParameterRanges::speed, &HostParameters::speed, &EditContext::changeSpeed,
                                       &EditContext::beginSpeedDrag, &EditContext::previewSpeed, &EditContext::commitSpeedDrag };
inline const EditableParameter pitch { ParameterRanges::pitch, &HostParameters::pitch, &EditContext::changePitch,
                                       &EditContext::beginPitchDrag, &EditContext::previewPitch, &EditContext::commitPitchDrag };
inline const EditableParameter stretch { ParameterRanges::stretch, &HostParameters::stretch, &EditContext::changeStretch,
                                         &EditContext::beginStretchDrag, &EditContext::previewStretch, &EditContext::commitStretchDrag };
} // namespace EditableParameters
