#pragma once

#include "dialogs/DialogFrame.h"

// Asks for a preset name. The text is handed on exactly as typed; the receiver cleans it.
class KDSavePresetDialog : public ValueDialogFrame
{
public:
    explicit KDSavePresetDialog (juce::Component* owner);

    std::function<void (const juce::String&)> onSave;
    juce::String value;

protected:
    juce::String initialText() const override { return value; }
    void textChanged (const juce::String& typed) override { value = typed; }
    void save() override;
};
