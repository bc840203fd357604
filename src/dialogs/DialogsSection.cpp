#include "dialogs/DialogsSection.h"

#include "dialogs/ManualValueDialogs.h"
#include "editor/PluginProcessorEditor.h"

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

std::atomic<bool>& DialogsSection::requestFlag (Dialog which) const noexcept
{
    auto& processor = editor.pluginProcessor;
    switch (which)
    {
        case Dialog::tempoTarget: return processor.tempoTargetDialogRequested;
        case Dialog::copyright: return processor.copyrightDialogRequested;
        case Dialog::savePreset: return processor.savePresetDialogRequested;
        case Dialog::manualSpeed: return processor.speedDialogRequested;
        case Dialog::manualPitch: return processor.pitchDialogRequested;
        case Dialog::manualChopSpeed: return processor.chopSpeedDialogRequested;
        case Dialog::manualChopPitch: return processor.chopPitchDialogRequested;
        case Dialog::manualStretch: break;
    }
    return processor.stretchDialogRequested;
}

void DialogsSection::timerCallback()
{
    bool changed = false;
    for (size_t i = 0; i < numDialogs; ++i)
    {
        const bool requested = requestFlag (static_cast<Dialog> (i)).load();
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
    for (size_t i = 0; i < numDialogs; ++i)
    {
        if (cachedRequests[i] == handledRequests[i])
            continue;

        // Marked as handled first, so the nested pass below does not act on it again.
        handledRequests[i] = cachedRequests[i];
        const auto which = static_cast<Dialog> (i);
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

void DialogsSection::openDialog (Dialog which)
{
    switch (which)
    {
        case Dialog::manualSpeed: showManualSpeedEditDialog(); break;
        case Dialog::manualPitch: showManualPitchEditDialog(); break;
        case Dialog::manualChopSpeed: showManualChopSpeedEditDialog(); break;
        case Dialog::manualChopPitch: showManualChopPitchEditDialog(); break;
        case Dialog::manualStretch: showManualStretchEditDialog(); break;
        case Dialog::tempoTarget:
        case Dialog::copyright:
        case Dialog::savePreset: break;
    }
}

void DialogsSection::closeDialog (Dialog which)
{
    if (auto dialog = std::move (dialogs[index (which)]))
        dialog->exitModalState (0);
}

juce::AudioProcessorEditor* DialogsSection::findEditor() const
{
    return findParentComponentOfClass<juce::AudioProcessorEditor>();
}

std::function<bool()> DialogsSection::requestTaker (Dialog which)
{
    return [self = juce::Component::SafePointer<DialogsSection> (this), which] {
        return self != nullptr && self->requestFlag (which).exchange (false);
    };
}

void DialogsSection::present (Dialog which, std::unique_ptr<DialogFrame> dialog)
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
void DialogsSection::showManualDialog (Dialog which, const juce::AudioParameterFloat& parameter,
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
    showManualDialog<KDManualSpeedEditDialog> (Dialog::manualSpeed, *editor.pluginProcessor.speedParameter, &PluginProcessorEditor::changeSpeed);
}

void DialogsSection::showManualPitchEditDialog()
{
    showManualDialog<KDManualPitchEditDialog> (Dialog::manualPitch, *editor.pluginProcessor.pitchParameter, &PluginProcessorEditor::changePitch);
}

void DialogsSection::showManualChopSpeedEditDialog()
{
    showManualDialog<KDManualChopSpeedEditDialog> (Dialog::manualChopSpeed, *editor.pluginProcessor.speedParameter,
                                                   &PluginProcessorEditor::changeSpeed);
}

void DialogsSection::showManualChopPitchEditDialog()
{
    showManualDialog<KDManualChopPitchEditDialog> (Dialog::manualChopPitch, *editor.pluginProcessor.pitchParameter,
                                                   &PluginProcessorEditor::changePitch);
}

void DialogsSection::showManualStretchEditDialog()
{
    showManualDialog<KDManualStretchEditDialog> (Dialog::manualStretch, *editor.pluginProcessor.stretchParameter,
                                                 &PluginProcessorEditor::changeStretch);
}
