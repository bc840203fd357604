/*
 * Opens and closes the modal dialogs by following request flags held in the edit context. A 60 Hz
 * timer copies the flags into cachedRequests, and refreshDialogs compares them with
 * handledRequests to open or close what differs. Dialog buttons do not close anything: their
 * handlers take the request, apply the edit if there is one, and leave the closing to a later poll
 * that finds the request gone. The section owns each dialog in a slot indexed by its request.
 */
#include "dialogs/DialogsSection.h"

#include "dialogs/CopyrightDialog.h"
#include "dialogs/ManualValueDialogs.h"
#include "dialogs/SavePresetDialog.h"
#include "dialogs/TempoTargetDialog.h"
#include "editor/EditContext.h"
#include "services/HiddenText.h"

#include <cmath>

DialogsSection::DialogsSection (EditContext& editContext)
    : edit (editContext)
{
    setOpaque (true);
    setSize (1, 1);
    // Caches and handled values agree here, so this pass opens nothing: raised requests are
    // picked up by the first poll.
    refreshDialogs();
    startTimerHz (60);
}

DialogsSection::~DialogsSection()
{
    // Polling ends first so that no dialog is opened or closed while the slots are being emptied.
    stopTimer();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        it->reset();
}

void DialogsSection::timerCallback()
{
    bool changed = false;
    for (size_t i = 0; i < numDialogRequests; ++i)
    {
        const bool requested = edit.isDialogRequested (static_cast<DialogRequest> (i));
        if (requested != cachedRequests[i])
        {
            cachedRequests[i] = requested;
            changed = true;
        }
    }

    const auto counter = edit.state().stateChangeCounter.load();
    // A changed counter runs a refresh even if no request changed; that pass then only repaints.
    if (counter != cachedStateChangeCounter)
    {
        cachedStateChangeCounter = counter;
        changed = true;
    }

    if (changed)
        refreshDialogs();
}

void DialogsSection::refreshDialogs()
{
    repaint();
    for (size_t i = 0; i < numDialogRequests; ++i)
    {
        // Equal values mean the dialog is already in the requested state, so a request that stays
        // raised opens its dialog only once.
        if (cachedRequests[i] == handledRequests[i])
            continue;

        // Marked as handled first, so the nested pass below does not act on it again.
        handledRequests[i] = cachedRequests[i];
        const auto which = static_cast<DialogRequest> (i);
        if (cachedRequests[i])
        {
            openDialog (which);
        }
        else
        {
            closeDialog (which);
            // The nested pass starts again from the first request and deals with the differences
            // that remain; the outer loop then finds them handled. It ends because every close has
            // first marked its own request.
            refreshDialogs();
        }
    }
}

void DialogsSection::openDialog (DialogRequest which)
{
    switch (which)
    {
        case DialogRequest::tempoTarget: showTempoTargetDialog(); break;
        case DialogRequest::copyright: showCopyrightDialog(); break;
        case DialogRequest::savePreset: showSavePresetDialog(); break;
        case DialogRequest::manualSpeed: showManualSpeedEditDialog(); break;
        case DialogRequest::manualPitch: showManualPitchEditDialog(); break;
        case DialogRequest::manualChopSpeed: showManualChopSpeedEditDialog(); break;
        case DialogRequest::manualChopPitch: showManualChopPitchEditDialog(); break;
        case DialogRequest::manualStretch: showManualStretchEditDialog(); break;
    }
}

void DialogsSection::closeDialog (DialogRequest which)
{
    // Moving the pointer out empties the slot before the modal state ends. The dialog is deleted
    // when this if statement finishes, and an empty slot is simply skipped.
    if (auto dialog = std::move (dialogs[index (which)]))
        dialog->exitModalState (0);
}

juce::AudioProcessorEditor* DialogsSection::findEditor() const
{
    return findParentComponentOfClass<juce::AudioProcessorEditor>();
}

std::function<bool()> DialogsSection::requestTaker (DialogRequest which)
{
    // The result is true only if this section still exists and the request could be taken, so a
    // handler that acts on true runs its edit once per request.
    return [self = juce::Component::SafePointer<DialogsSection> (this), which] {
        return self != nullptr && self->edit.takeDialogRequest (which);
    };
}

void DialogsSection::present (DialogRequest which, std::unique_ptr<DialogFrame> dialog)
{
    // The reference is taken first because the move leaves the parameter null. Moving into the
    // slot also deletes a dialog it might still hold.
    auto& shown = *dialog;
    dialogs[index (which)] = std::move (dialog);

    shown.setOpaque (false);
    // The scale and the handlers must be in place before the children are created, since creating
    // them already triggers layouts and reports the initial text.
    shown.desktopScale = edit.appliedScale();
    shown.setEscapeKeyCancels (false);
    shown.createComponents();
    shown.createButtons();
    shown.setAlwaysOnTop (true);
    shown.installLooks();
    // Centring waits until the children and looks are in, because both affect the window's size.
    // Without an enclosing editor the position is left as it is.
    if (auto* enclosingEditor = findEditor())
        shown.centreAroundComponent (enclosingEditor, shown.getWidth(), shown.getHeight());

    // The host alone owns and deletes its dialogs: the modal manager must not delete one when its
    // modal state ends some other way (an application quitting, a window that stops showing).
    shown.enterModalState (true, nullptr, false);
    shown.toFront (true);
}

void DialogsSection::showManualSpeedEditDialog() { showManualValueDialog (std::make_unique<KDManualSpeedEditDialog> (findEditor())); }
void DialogsSection::showManualPitchEditDialog() { showManualValueDialog (std::make_unique<KDManualPitchEditDialog> (findEditor())); }
void DialogsSection::showManualChopSpeedEditDialog() { showManualValueDialog (std::make_unique<KDManualChopSpeedEditDialog> (findEditor())); }
void DialogsSection::showManualChopPitchEditDialog() { showManualValueDialog (std::make_unique<KDManualChopPitchEditDialog> (findEditor())); }
void DialogsSection::showManualStretchEditDialog() { showManualValueDialog (std::make_unique<KDManualStretchEditDialog> (findEditor())); }

void DialogsSection::showManualValueDialog (std::unique_ptr<ManualValueDialog> dialog)
{
    const auto& row = dialog->row;
    // Plain values are captured rather than the row, so the handler does not depend on the
    // dialog's data.
    dialog->onSave = [self = juce::Component::SafePointer<DialogsSection> (this), takeRequest = requestTaker (row.request),
                      which = row.parameter->which] (float value) {
        // A true result also shows that this section exists, because the taker has tested it, so
        // self is used without a test of its own.
        if (takeRequest())
            self->edit.changeParameter (which, true, true, value);
    };
    dialog->onCancel = [takeRequest = requestTaker (row.request)] { takeRequest(); };
    // Set before present, which builds the children and with them the input box.
    dialog->value = edit.parameterValue (row.parameter->which);
    present (row.request, std::move (dialog));
}

void DialogsSection::showTempoTargetDialog()
{
    auto dialog = std::make_unique<KDTempoTargetDialog> (findEditor());
    dialog->onSave = [self = juce::Component::SafePointer<DialogsSection> (this)] (float targetBpm, const juce::String& modeToken) {
        if (self != nullptr)
            self->applyTargetTempo (targetBpm, modeToken);
    };
    dialog->onCancel = [takeRequest = requestTaker (DialogRequest::tempoTarget)] { takeRequest(); };
    // Both fields start from the resulting tempo, the one heard after the current changes, and not
    // from the original tempo.
    dialog->startValue = dialog->value = edit.state().resultingTempo.load();
    present (DialogRequest::tempoTarget, std::move (dialog));
}

void DialogsSection::showCopyrightDialog()
{
    auto dialog = std::make_unique<KDCopyrightDialog> (findEditor());
    dialog->onClose = [takeRequest = requestTaker (DialogRequest::copyright)] { takeRequest(); };
    present (DialogRequest::copyright, std::move (dialog));
}

void DialogsSection::showSavePresetDialog()
{
    auto dialog = std::make_unique<KDSavePresetDialog> (findEditor());
    dialog->onSave = [self = juce::Component::SafePointer<DialogsSection> (this)] (const juce::String& typedName) {
        if (self != nullptr)
            self->savePresetFromDialog (typedName);
    };
    dialog->onCancel = [takeRequest = requestTaker (DialogRequest::savePreset)] { takeRequest(); };
    present (DialogRequest::savePreset, std::move (dialog));
}

void DialogsSection::applyTargetTempo (float targetBpm, const juce::String& modeToken)
{
    // Taking the request comes before the checks below, so Save withdraws it even when no edit
    // follows.
    if (! edit.takeDialogRequest (DialogRequest::tempoTarget))
        return;

    // The original tempo is a divisor in the edits. Writing the test as not greater than zero also
    // rejects a NaN.
    if (edit.isSpinningDown() || ! (edit.state().originalTempo.load() > 0.0f))
        return;

    // A mode that matches neither token changes nothing.
    if (modeToken == HiddenText::tempoRedoSpeedToken())
        applyTempoEdit (targetBpm, true);
    else if (modeToken == HiddenText::tempoKeepPitchToken())
        applyTempoEdit (targetBpm, false);
}

void DialogsSection::applyTempoEdit (float targetBpm, bool redoSpeed)
{
    const float originalTempo = edit.state().originalTempo.load();

    // Each pair is one undo step: the second edit joins the first one's transaction.
    if (edit.state().playbackMode.load() == PlaybackMode::stretch)
    {
        // In stretch mode the tempo is a plain ratio: from 120 to 90 gives 0.75.
        const float ratio = targetBpm / originalTempo;
        if (redoSpeed)
        {
            // The third argument is true on the first edit of a pair and false on the second, so
            // the flags have to change places if the order does.
            edit.changeParameter (HostParameter::pitch, false, true, 0.0f);
            edit.changeParameter (HostParameter::stretch, true, false, ratio);
        }
        else
        {
            edit.changeParameter (HostParameter::stretch, true, true, ratio);
        }
        return;
    }

    // Speed is in semitones, twelve to a doubling of tempo. From 120 to 60 the log is 1 and the
    // result -12; from 120 to 240 it is +12.
    const float semitones = -12.0f * std::log2 (originalTempo / targetBpm);
    if (redoSpeed)
    {
        edit.changeParameter (HostParameter::pitch, false, true, 0.0f);
        edit.changeParameter (HostParameter::speed, true, false, semitones);
        return;
    }

    // The pitch takes up what the speed change moves, so speed plus pitch stays as it was.
    const float speedBefore = edit.parameterValue (HostParameter::speed);
    const float pitchBefore = edit.parameterValue (HostParameter::pitch);
    // The pitch below is worked out from the limited speed; using the unlimited one would
    // compensate for a change that the speed cannot make.
    const float newSpeed = parameterInfo (HostParameter::speed).range.clamp (semitones);
    edit.changeParameter (HostParameter::speed, true, true, newSpeed);
    // With speed 2 and pitch 1 before and a new speed of -12, the pitch becomes 2 + 12 + 1 = 15,
    // and the sum is 3 as before.
    edit.changeParameter (HostParameter::pitch, false, false, speedBefore - newSpeed + pitchBefore);
}

void DialogsSection::savePresetFromDialog (const juce::String& typedName)
{
    // The preset is saved only if the request was still there to take, so a second Save click
    // cannot store it again.
    if (edit.takeDialogRequest (DialogRequest::savePreset))
        edit.saveUserPreset (typedName);
}
