#pragma once

#include "dialogs/DialogFrame.h"

// A dialog that asks for one number. `value` starts at the value being edited and follows every
// text that reads as a number; Save hands it on unchanged (the receiver limits it to its range).
class ManualValueDialog : public ValueDialogFrame
{
public:
    struct Texts
    {
        juce::String title;
        juce::String message;
        ValueDialogTexts ids;
    };

    ManualValueDialog (const Texts&, juce::Component* owner);

    std::function<void (float)> onSave;
    float value = 0.0f;

protected:
    juce::String initialText() const override;
    void textChanged (const juce::String&) override;
    void save() override;
};

class KDManualSpeedEditDialog : public ManualValueDialog
{
public:
    explicit KDManualSpeedEditDialog (juce::Component* owner);
};

class KDManualPitchEditDialog : public ManualValueDialog
{
public:
    explicit KDManualPitchEditDialog (juce::Component* owner);
};

class KDManualChopSpeedEditDialog : public ManualValueDialog
{
public:
    explicit KDManualChopSpeedEditDialog (juce::Component* owner);
};

class KDManualChopPitchEditDialog : public ManualValueDialog
{
public:
    explicit KDManualChopPitchEditDialog (juce::Component* owner);
};

class KDManualStretchEditDialog : public ManualValueDialog
{
public:
    explicit KDManualStretchEditDialog (juce::Component* owner);
};
