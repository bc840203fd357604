#include "dialogs/DialogsSection.h"

#include "dialogs/CopyrightDialog.h"
#include "dialogs/ManualValueDialogs.h"
#include "dialogs/SavePresetDialog.h"
#include "dialogs/TempoTargetDialog.h"
#include "editor/PluginProcessorEditor.h"
#include "services/HiddenText.h"

#include <cmath>

DialogsSection::DialogsSection (PluginProcessorEditor& editorToUse)
    : editor (editorToUse)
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
    stopTimer();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        it->reset();
}

void DialogsSection::timerCallback()
{
    bool changed = false;
    for (size_t i = 0; i < numDialogRequests; ++i)
    {
        const bool requested = editor.isDialogRequested (static_cast<DialogRequest> (i));
        if (requested != cachedRequests[i])
        {
            cachedRequests[i] = requested;
            changed = true;
        }
    }

    const auto counter = editor.pluginProcessor.stateChangeCounter.load();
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
            refreshDialogs();
        }
    }
}

void DialogsSection::openDialog (DialogRequest which)
{
    switch (which)
    {
        case DialogRequest::manualSpeed: showManualSpeedEditDialog(); break;
        case DialogRequest::manualPitch: showManualPitchEditDialog(); break;
        case DialogRequest::manualChopSpeed: showManualChopSpeedEditDialog(); break;
        case DialogRequest::manualChopPitch: showManualChopPitchEditDialog(); break;
        case DialogRequest::manualStretch: showManualStretchEditDialog(); break;
        case DialogRequest::tempoTarget: showTempoTargetDialog(); break;
        case DialogRequest::copyright: showCopyrightDialog(); break;
        case DialogRequest::savePreset: showSavePresetDialog(); break;
    }
}

void DialogsSection::closeDialog (DialogRequest which)
{
    if (auto dialog = std::move (dialogs[index (which)]))
        dialog->exitModalState (0);
}

juce::AudioProcessorEditor* DialogsSection::findEditor() const
{
    return findParentComponentOfClass<juce::AudioProcessorEditor>();
}

std::function<bool()> DialogsSection::requestTaker (DialogRequest which)
{
    return [self = juce::Component::SafePointer<DialogsSection> (this), which] {
        return self != nullptr && self->editor.takeDialogRequest (which);
    };
}

void DialogsSection::present (DialogRequest which, std::unique_ptr<DialogFrame> dialog)
{
    auto& shown = *dialog;
    dialogs[index (which)] = std::move (dialog);

    shown.setOpaque (false);
    shown.desktopScale = editor.scalingManager.appliedScale;
    shown.setEscapeKeyCancels (false);
    shown.createComponents();
    shown.createButtons();
    shown.setAlwaysOnTop (true);
    shown.installLooks();
    if (auto* enclosingEditor = findEditor())
        shown.centreAroundComponent (enclosingEditor, shown.getWidth(), shown.getHeight());

    // The host alone owns and deletes its dialogs: the modal manager must not delete one when its
    // modal state ends some other way (an application quitting, a window that stops showing).
    shown.enterModalState (true, nullptr, false);
    shown.toFront (true);
}

template <typename DialogType>
void DialogsSection::showManualDialog (DialogRequest which, const juce::AudioParameterFloat& parameter,
                                       void (PluginProcessorEditor::*change) (bool, bool, float))
{
    const float startValue = parameter.get();
    auto dialog = std::make_unique<DialogType> (findEditor());

    dialog->onSave = [self = juce::Component::SafePointer<DialogsSection> (this), takeRequest = requestTaker (which), change] (float value) {
        if (takeRequest())
            (self->editor.*change) (true, true, value);
    };
    dialog->onCancel = [takeRequest = requestTaker (which)] { takeRequest(); };
    dialog->value = startValue;
    present (which, std::move (dialog));
}

void DialogsSection::showManualSpeedEditDialog()
{
    showManualDialog<KDManualSpeedEditDialog> (DialogRequest::manualSpeed, *editor.pluginProcessor.speedParameter, &PluginProcessorEditor::changeSpeed);
}

void DialogsSection::showManualPitchEditDialog()
{
    showManualDialog<KDManualPitchEditDialog> (DialogRequest::manualPitch, *editor.pluginProcessor.pitchParameter, &PluginProcessorEditor::changePitch);
}

void DialogsSection::showManualChopSpeedEditDialog()
{
    showManualDialog<KDManualChopSpeedEditDialog> (DialogRequest::manualChopSpeed, *editor.pluginProcessor.speedParameter,
                                                   &PluginProcessorEditor::changeSpeed);
}

void DialogsSection::showManualChopPitchEditDialog()
{
    showManualDialog<KDManualChopPitchEditDialog> (DialogRequest::manualChopPitch, *editor.pluginProcessor.pitchParameter,
                                                   &PluginProcessorEditor::changePitch);
}

void DialogsSection::showManualStretchEditDialog()
{
    showManualDialog<KDManualStretchEditDialog> (DialogRequest::manualStretch, *editor.pluginProcessor.stretchParameter,
                                                 &PluginProcessorEditor::changeStretch);
}

void DialogsSection::showTempoTargetDialog()
{
    auto dialog = std::make_unique<KDTempoTargetDialog> (findEditor());
    dialog->onSave = [self = juce::Component::SafePointer<DialogsSection> (this)] (float targetBpm, const juce::String& modeToken) {
        if (self != nullptr)
            self->applyTargetTempo (targetBpm, modeToken);
    };
    dialog->onCancel = [takeRequest = requestTaker (DialogRequest::tempoTarget)] { takeRequest(); };
    dialog->startValue = dialog->value = editor.pluginProcessor.resultingTempo.load();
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
    if (! editor.takeDialogRequest (DialogRequest::tempoTarget))
        return;

    auto& processor = editor.pluginProcessor;
    if (processor.spindownParameter->get() || ! (processor.originalTempo.load() > 0.0f))
        return;

    if (modeToken == HiddenText::tempoRedoSpeedToken())
        applyTempoEdit (targetBpm, true);
    else if (modeToken == HiddenText::tempoKeepPitchToken())
        applyTempoEdit (targetBpm, false);
}

void DialogsSection::applyTempoEdit (float targetBpm, bool redoSpeed)
{
    auto& processor = editor.pluginProcessor;
    const float originalTempo = processor.originalTempo.load();

    // Each pair is one undo step: the second edit joins the first one's transaction.
    if (processor.playbackMode.load() == PlaybackMode::stretch)
    {
        const float ratio = targetBpm / originalTempo;
        if (redoSpeed)
        {
            editor.changePitch (false, true, 0.0f);
            editor.changeStretch (true, false, ratio);
        }
        else
        {
            editor.changeStretch (true, true, ratio);
        }
        return;
    }

    const float semitones = -12.0f * std::log2 (originalTempo / targetBpm);
    if (redoSpeed)
    {
        editor.changePitch (false, true, 0.0f);
        editor.changeSpeed (true, false, semitones);
        return;
    }

    // The pitch takes up what the speed change moves, so speed plus pitch stays as it was.
    const float speedBefore = processor.speedParameter->get();
    const float pitchBefore = processor.pitchParameter->get();
    const float newSpeed = juce::jlimit (-12.0f, 0.0f, semitones);
    editor.changeSpeed (true, true, newSpeed);
    editor.changePitch (false, false, speedBefore - newSpeed + pitchBefore);
}

void DialogsSection::savePresetFromDialog (const juce::String& typedName)
{
    if (editor.takeDialogRequest (DialogRequest::savePreset))
        editor.saveUserPreset (typedName);
}
