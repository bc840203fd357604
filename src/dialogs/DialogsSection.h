#pragma once

#include "dialogs/DialogFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class PluginProcessorEditor;

// Opens and closes the modal dialogs. Views never open a dialog themselves: they raise one of
// the processor's request flags. This invisible 1 x 1 child of the main screen polls the flags;
// a rising flag opens its dialog over the editor, a falling one closes and deletes it. The
// dialogs' buttons only lower flags, through handlers installed here. Because the flags live in
// the processor, a dialog open when the window closes opens again with the next window.
class DialogsSection : public juce::Component,
                       private juce::Timer
{
public:
    // In the order a pass examines them.
    enum class Dialog
    {
        tempoTarget,
        copyright,
        savePreset,
        manualSpeed,
        manualPitch,
        manualChopSpeed,
        manualChopPitch,
        manualStretch
    };
    static constexpr size_t numDialogs = 8;

    explicit DialogsSection (PluginProcessorEditor&);
    ~DialogsSection() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    // Acts on every request whose cached value differs from the one last acted on.
    void refreshDialogs();

    DialogFrame* getOpenDialog (Dialog which) const noexcept { return dialogs[index (which)].get(); }

private:
    static constexpr size_t index (Dialog which) noexcept { return static_cast<size_t> (which); }

    void timerCallback() override;
    std::atomic<bool>& requestFlag (Dialog) const noexcept;
    void openDialog (Dialog);
    void closeDialog (Dialog);
    void present (Dialog, std::unique_ptr<DialogFrame>);

    void showManualSpeedEditDialog();
    void showManualPitchEditDialog();
    void showManualChopSpeedEditDialog();
    void showManualChopPitchEditDialog();
    void showManualStretchEditDialog();

    template <typename DialogType>
    void showManualDialog (Dialog, const juce::AudioParameterFloat&, void (PluginProcessorEditor::*change) (bool, bool, float));

    // A handler that takes the dialog's request: true only for the first activation since the
    // dialog opened, so a second click or Return that arrives before the next poll does nothing.
    std::function<bool()> requestTaker (Dialog);
    juce::AudioProcessorEditor* findEditor() const;

    PluginProcessorEditor& editor;
    std::array<std::unique_ptr<DialogFrame>, numDialogs> dialogs;
    std::array<bool, numDialogs> cachedRequests {};
    std::array<bool, numDialogs> handledRequests {};
    int32_t cachedStateChangeCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogsSection)
};
