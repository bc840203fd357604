#pragma once

#include "dialogs/DialogFrame.h"

#include <juce_gui_extra/juce_gui_extra.h>

// Colours of the agreement's text view: black text and scroll thumb, a lavender selection and
// no scroll-bar track.
class JuceDialogCodeEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    JuceDialogCodeEditorLookAndFeel();
};

// Shows the licence agreement, read-only and scrollable, with a single Ok button.
class KDCopyrightDialog : public DialogFrame
{
public:
    explicit KDCopyrightDialog (juce::Component* owner);
    ~KDCopyrightDialog() override;

    void createComponents() override;
    void createButtons() override;
    void installLooks() override;

    std::function<void()> onClose;

    juce::CodeEditorComponent& getTextView() noexcept { return textView; }
    const juce::CodeDocument& getDocument() const noexcept { return document; }
    SvgButton* getOkButton() const noexcept { return okButton.get(); }

protected:
    juce::Button* confirmButton() const override { return okButton.get(); }
    void layoutChildren (int width, int height) override;

private:
    JuceDialogCodeEditorLookAndFeel textViewLookAndFeel;
    juce::Font textFont;
    juce::Font buttonFont;
    std::unique_ptr<juce::Drawable> okFace, okHoverFace;
    std::unique_ptr<SvgButton> okButton;
    const juce::String okText { "Ok" };
    juce::CodeDocument document;
    juce::CodeEditorComponent textView { document, nullptr };
    std::unique_ptr<JuceDialogCustomLookAndFeelWhiteSpacerComponent> topSpacer, bottomSpacer;
};
