#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The look of a dialog's input box: the shown text inset in the box under the caption band, and
// an open editor styled to sit seamlessly inside the box (no background or outline of its own).
class DialogInputBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    int horizontalPadding = 5;
    float captionHeight = 0.0f;
    juce::Font labelFont { 14.0f, juce::Font::plain };
};

// The captioned one-line input box of the value dialogs: a caption above a white box that opens
// a text editor on a click. Every change of the text is reported to the owner; Return moves the
// editing on to the next input box of the same parent or runs the owner's Return action; a click
// elsewhere only commits; Escape puts the shown text back and runs the owner's Escape action;
// losing the keyboard focus keeps editing.
class DialogTextInput : public juce::Label
{
public:
    DialogTextInput (const juce::String& initialText,
                     std::function<void (const juce::String&)> onTextChange,
                     const juce::String& caption,
                     float boxWidth,
                     float boxHeight,
                     float x,
                     float y);
    ~DialogTextInput() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void inputAttemptWhenModal() override;

    const juce::String& getCaption() const noexcept { return caption; }

    std::function<void()> onReturnKey;
    // Runs after an Escape in the open box has put the shown text back.
    std::function<void()> onEscapeKey;

    static constexpr int maxTextLength = 500;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    void reportIfChanged (const juce::String& text);
    DialogTextInput* nextEditableSibling() const;

    // Shadows the label's argument-less callback of the same name on purpose: owners want the text.
    std::function<void (const juce::String&)> onTextChange;
    DialogInputBoxLookAndFeel inputBoxLookAndFeel;
    juce::String lastReportedText;
    juce::String caption;
    float captionHeight = 15.0f;
    juce::Font captionFont { 14.0f, juce::Font::plain };
    float boxWidth;
    float boxHeight;
    bool handlingModalInputAttempt = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogTextInput)
};
