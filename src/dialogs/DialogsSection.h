#pragma once

#include "dialogs/ManualValueDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class EditContext;

// Opens and closes the modal dialogs. Views never open a dialog themselves: they raise one of
// the processor's request flags. This invisible 1 x 1 child of the main screen polls the flags;
// a rising flag opens its dialog over the editor, a falling one closes and deletes it. The
// dialogs' buttons only lower flags, through handlers installed here. Because the flags live in
// the processor, a dialog open when the window closes opens again with the next window.
class DialogsSection : public juce::Component,
                       private juce::Timer
{
public:
    explicit DialogsSection (EditContext&);
    ~DialogsSection() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    // Acts on every request whose cached value differs from the one last acted on.
    void refreshDialogs();

    // Save of the tempo dialog: one undoable speed, pitch or stretch edit that brings the
    // material's own tempo to the target, by the mode the token names. Nothing during a
    // spin-down or without a known positive tempo; the request is withdrawn in every case.
    void applyTargetTempo (float targetBpm, const juce::String& modeToken);

    // Save of the preset dialog: stores the current state as a user preset under the cleaned
    // name, made unique so that no stored preset is replaced. A failed write puts the preset
    // name back and shows the reason on the hint line. The request is withdrawn in every case.
    void savePresetFromDialog (const juce::String& typedName);

private:
    static constexpr size_t index (DialogRequest which) noexcept { return static_cast<size_t> (which); }

    void timerCallback() override;
    void openDialog (DialogRequest);
    void closeDialog (DialogRequest);
    void present (DialogRequest, std::unique_ptr<DialogFrame>);

    void showTempoTargetDialog();
    void showCopyrightDialog();
    void showSavePresetDialog();
    void showManualSpeedEditDialog();
    void showManualPitchEditDialog();
    void showManualChopSpeedEditDialog();
    void showManualChopPitchEditDialog();
    void showManualStretchEditDialog();
    // What the five manual value dialogs share: the start value and the handlers their row names.
    void showManualValueDialog (std::unique_ptr<ManualValueDialog>);

    // A handler that takes the dialog's request: true only for the first activation since the
    // dialog opened, so a second click or Return that arrives before the next poll does nothing.
    std::function<bool()> requestTaker (DialogRequest);
    juce::AudioProcessorEditor* findEditor() const;
    void applyTempoEdit (float targetBpm, bool redoSpeed);

    EditContext& edit;
    std::array<std::unique_ptr<DialogFrame>, numDialogRequests> dialogs;
    std::array<bool, numDialogRequests> cachedRequests {};
    std::array<bool, numDialogRequests> handledRequests {};
    int32_t cachedStateChangeCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogsSection)
};
