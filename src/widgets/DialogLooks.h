#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plain black-on-white look of the value dialogs: a white box with a rounded edge, black
// message text, black buttons with white text. Every dialog installs its own instance.
class JuceDialogCustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    JuceDialogCustomLookAndFeel();
    ~JuceDialogCustomLookAndFeel() override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;

    juce::Font titleFont { 14.0f, juce::Font::plain };
    juce::Font messageFont { 14.0f, juce::Font::plain };
};

// An empty gap that the dialogs add among their custom components.
class JuceDialogCustomLookAndFeelWhiteSpacerComponent : public juce::Component
{
public:
    ~JuceDialogCustomLookAndFeelWhiteSpacerComponent() override;
    void paint (juce::Graphics&) override;
};

// A label used as a text box: black text inset by `padding`, a thin grey outline only while
// its editor is focused and editable, black on light blue while text is selected.
class TextInputLookAndFeelTextbox : public juce::LookAndFeel_V4
{
public:
    TextInputLookAndFeelTextbox();
    ~TextInputLookAndFeelTextbox() override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    int padding = 5;
};
