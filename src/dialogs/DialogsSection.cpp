#include "dialogs/DialogsSection.h"

#include "dialogs/CopyrightDialog.h"
#include "dialogs/ManualValueDialogs.h"
#include "dialogs/SavePresetDialog.h"
#include "dialogs/TempoTargetDialog.h"
#include "editor/PluginProcessorEditor.h"
#include "editor/PresetManager.h"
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
        case Dialog::tempoTarget: showTempoTargetDialog(); break;
        case Dialog::copyright: showCopyrightDialog(); break;
        case Dialog::savePreset: showSavePresetDialog(); break;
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

void DialogsSection::showTempoTargetDialog()
{
    auto dialog = std::make_unique<KDTempoTargetDialog> (findEditor());
    dialog->onSave = [self = juce::Component::SafePointer<DialogsSection> (this)] (float targetBpm, const juce::String& modeToken) {
        if (self != nullptr)
            self->applyTargetTempo (targetBpm, modeToken);
    };
    dialog->onCancel = [takeRequest = requestTaker (Dialog::tempoTarget)] { takeRequest(); };
    dialog->startValue = dialog->value = editor.pluginProcessor.resultingTempo.load();
    present (Dialog::tempoTarget, std::move (dialog));
}

void DialogsSection::showCopyrightDialog()
{
    auto dialog = std::make_unique<KDCopyrightDialog> (findEditor());
    dialog->onClose = [takeRequest = requestTaker (Dialog::copyright)] { takeRequest(); };
    present (Dialog::copyright, std::move (dialog));
}

void DialogsSection::showSavePresetDialog()
{
    auto dialog = std::make_unique<KDSavePresetDialog> (findEditor());
    dialog->onSave = [self = juce::Component::SafePointer<DialogsSection> (this)] (const juce::String& typedName) {
        if (self != nullptr)
            self->savePresetFromDialog (typedName);
    };
    dialog->onCancel = [takeRequest = requestTaker (Dialog::savePreset)] { takeRequest(); };
    present (Dialog::savePreset, std::move (dialog));
}

void DialogsSection::applyTargetTempo (float targetBpm, const juce::String& modeToken)
{
    if (! requestFlag (Dialog::tempoTarget).exchange (false))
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

juce::String DialogsSection::uniqueUserPresetName (const juce::String& cleanedName) const
{
    // Taken is decided by the file a name maps to, not by the listed names, so that names that
    // clean or case-fold to a stored preset's file, or a folder of that name, never replace it.
    const auto& presets = *editor.presetManager;
    const auto taken = [&presets] (const juce::String& name) {
        return presets.getPresetFile (name, PresetManager::userPresets).exists();
    };

    auto candidate = cleanedName;
    for (int n = 2; taken (candidate); ++n)
    {
        const auto suffix = " " + juce::String (n);
        auto base = cleanedName;
        while (base.isNotEmpty() && PresetManager::cleanPresetName (base + suffix) != base + suffix)
            base = base.dropLastCharacters (1).trimEnd();
        candidate = base + suffix;
    }
    return candidate;
}

void DialogsSection::savePresetFromDialog (const juce::String& typedName)
{
    auto& processor = editor.pluginProcessor;
    if (! requestFlag (Dialog::savePreset).exchange (false) || editor.presetManager == nullptr)
        return;

    const auto cleanedName = PresetManager::cleanPresetName (typedName);
    if (cleanedName.isEmpty())
        return;

    const auto name = uniqueUserPresetName (cleanedName);
    const auto previousName = processor.presetName.load();
    const bool previousDirty = processor.isPresetDirty.load();
    processor.isPresetDirty.store (false);
    processor.presetName.store (name);
    editor.publishStateChange();

    // User presets carry neither the material's tempo nor its key: loading one keeps them.
    auto state = processor.createPluginStateTree();
    auto internalState = state.getChildWithName ("InternalState");
    internalState.removeChild (internalState.getChildWithName ("OriginalTempoTree"), nullptr);
    internalState.removeChild (internalState.getChildWithName ("KeyTree"), nullptr);

    const auto error = editor.presetManager->savePreset (name, state, PresetManager::userPresets);
    if (error.isNotEmpty())
    {
        processor.presetName.store (previousName);
        processor.isPresetDirty.store (previousDirty);
        editor.publishStateChange();
        editor.hintText = error;
        return;
    }

    editor.undoManager.clearUndoHistory();
    processor.countStateChange();
    processor.countStateChange();
}
