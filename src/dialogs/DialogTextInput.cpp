/*
 * Draws a label as a captioned box and turns its in-place editor into a text field that reports
 * each change as it is typed. Typing, Escape and the initial text all reach the owner through
 * onTextChange, with lastReportedText filtering out repeats. Return and Escape first let the base
 * label close the editor, then run the owner's action, unless the call came from a click outside
 * the box. Callbacks may delete the input, so the handlers watch it with a SafePointer. The look
 * draws the shown text or, while an editor is open, positions and styles that editor instead.
 */
#include "dialogs/DialogTextInput.h"

namespace
{
const juce::Colour textColour { 0xFF000000 };
const juce::Colour selectionColour { 0xFFADD8E6 };
constexpr float textHeight = 14.0f;
// The open editor sits a little lower than the box so its text lines up with the shown text.
constexpr float editorTopOffset = 3.75f;

void paintAllTextBlack (juce::TextEditor& editor)
{
    // Text already in an editor keeps the colour it was inserted with, so setting textColourId
    // alone would not recolour it; the second argument makes black the colour for new text too.
    editor.applyColourToAllText (textColour, true);
}
} // namespace

void DialogInputBoxLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // The box's outline is drawn by the input itself; the editor has none and no focus ring.
}

void DialogInputBoxLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (textColour);
    g.setFont (labelFont.withHeight (textHeight));

    if (auto* editor = label.getCurrentTextEditor())
    {
        // The label's own layout gives the editor the whole label; this puts it back in the box
        // on every paint.
        editor->setBounds (0, (int) (captionHeight + editorTopOffset), label.getWidth(), (int) ((float) label.getHeight() - captionHeight));
        editor->setFont (labelFont.withHeight (textHeight));
        paintAllTextBlack (*editor);
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor->setColour (juce::TextEditor::textColourId, textColour);
        editor->setColour (juce::TextEditor::highlightedTextColourId, textColour);
        editor->setColour (juce::TextEditor::highlightColourId, selectionColour);
        // The open editor is a child component that paints its own text; drawing the label's text
        // as well would show it twice.
        return;
    }

    // For a label of 430 x 45 with a caption of 15 and padding of 5, the text area starts at (5,
    // 20) and measures 420 x 20. The limits keep the sizes from going negative in a very small
    // label.
    const int captionBand = juce::jmin (label.getHeight(), (int) captionHeight);
    const int pad = horizontalPadding;
    const int width = juce::jmax (0, label.getWidth() - 2 * pad);
    const int height = juce::jmax (0, label.getHeight() - captionBand - 2 * pad);
    g.drawText (label.getText(), pad, captionBand + pad, width, height, juce::Justification::centredLeft, true);
}

juce::Font DialogInputBoxLookAndFeel::getLabelFont (juce::Label&)
{
    return labelFont.withHeight (textHeight);
}

DialogTextInput::DialogTextInput (const juce::String& initialText,
                                  std::function<void (const juce::String&)> onTextChangeToUse,
                                  const juce::String& captionToUse,
                                  float boxWidthToUse,
                                  float boxHeightToUse,
                                  float x,
                                  float y)
    : juce::Label ({}, initialText),
      onTextChange (std::move (onTextChangeToUse)),
      caption (captionToUse),
      boxWidth (boxWidthToUse),
      boxHeight (boxHeightToUse)
{
    setLookAndFeel (&inputBoxLookAndFeel);
    // The look starts with a caption height of 0 and must be given the same value paint uses, or
    // the text would not line up with the box.
    inputBoxLookAndFeel.captionHeight = captionHeight;
    // boxHeight covers the white box only. The caption comes on top, so a box of 430 x 30 makes a
    // component of 430 x 45.
    setBounds ((int) x, (int) y, (int) boxWidth, (int) (boxHeight + captionHeight));
    // A single or a double click opens the editor; the last argument makes an outside click commit
    // the text instead of discarding it.
    setEditable (true, true, false);
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::TextEditor::textColourId, textColour);

    // The owner is told the starting text during construction, so its callback must not rely on
    // having a pointer to this input yet.
    lastReportedText = initialText;
    if (onTextChange)
        onTextChange (lastReportedText);
}

DialogTextInput::~DialogTextInput()
{
    // The look is a member and is destroyed before the label base class, so it is detached here.
    setLookAndFeel (nullptr);
}

void DialogTextInput::mouseEnter (const juce::MouseEvent&)
{
    // An open editor sets its own text cursor, so the box changes the cursor only while closed.
    if (getCurrentTextEditor() == nullptr)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void DialogTextInput::mouseExit (const juce::MouseEvent&)
{
    if (getCurrentTextEditor() == nullptr)
        setMouseCursor (juce::MouseCursor());
}

void DialogTextInput::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont (captionFont);
    g.drawText (caption, 0, 0, (int) boxWidth, (int) captionHeight, juce::Justification::left, true);

    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (0.0f, captionHeight, boxWidth, boxHeight, 0.0f);
    g.setColour (textColour);
    // A 1 px line is centred on its path, so insetting the path by half a pixel keeps the outline
    // sharp and inside the box.
    g.drawRoundedRectangle (0.5f, captionHeight + 0.5f, boxWidth - 1.0f, boxHeight - 1.0f, 0.0f, 1.0f);

    getLookAndFeel().drawLabel (g, *this);
}

void DialogTextInput::inputAttemptWhenModal()
{
    // A click elsewhere commits the typing but must not run the Return action (which clicks Save).
    juce::Component::SafePointer<DialogTextInput> self { this };
    // The base label handles an outside click by calling the Return or Escape handler, and the
    // flag tells those handlers that no key was pressed.
    handlingModalInputAttempt = true;
    juce::Label::inputAttemptWhenModal();
    // Committing can run callbacks that delete this input, so the flag is reset only if it still
    // exists.
    if (self != nullptr)
        handlingModalInputAttempt = false;
}

juce::TextEditor* DialogTextInput::createEditorComponent()
{
    auto* newEditor = juce::Label::createEditorComponent();
    // An empty character list permits all characters, leaving only the length limit. The editor
    // takes ownership of the filter.
    newEditor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxTextLength, {}), true);
    newEditor->setMouseCursor (juce::MouseCursor::IBeamCursor);
    newEditor->setColour (juce::TextEditor::textColourId, textColour);
    paintAllTextBlack (*newEditor);
    return newEditor;
}

void DialogTextInput::textWasEdited()
{
    setColour (juce::Label::textColourId, textColour);
}

void DialogTextInput::textEditorTextChanged (juce::TextEditor& textEditor)
{
    // Unlike a plain label, losing the keyboard focus neither commits nor closes the editor.
    paintAllTextBlack (textEditor);
    reportIfChanged (textEditor.getText());
}

void DialogTextInput::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    juce::Component::SafePointer<DialogTextInput> self { this };
    juce::Label::textEditorReturnKeyPressed (textEditor);
    if (self == nullptr || handlingModalInputAttempt)
        return;

    // Return runs the owner's action only from the last usable box; before that it moves the
    // editing on.
    if (auto* next = nextEditableSibling())
    {
        next->showEditor();
        return;
    }
    if (onReturnKey)
        onReturnKey();
}

void DialogTextInput::textEditorEscapeKeyPressed (juce::TextEditor& textEditor)
{
    juce::Component::SafePointer<DialogTextInput> self { this };
    juce::Label::textEditorEscapeKeyPressed (textEditor);
    if (self == nullptr)
        return;
    // The typed text was already reported, so the owner must hear of the restored one. If the box
    // showed 120 and 128 was typed, 128 has gone out and Escape now reports 120.
    reportIfChanged (getText());
    if (self != nullptr && onEscapeKey && ! handlingModalInputAttempt)
        onEscapeKey();
}

void DialogTextInput::reportIfChanged (const juce::String& text)
{
    if (text == lastReportedText || ! onTextChange)
        return;
    // Recorded before the call, so a nested report of the same text stops at the test above, and
    // no member is touched after a callback that may delete this input.
    lastReportedText = text;
    onTextChange (text);
}

DialogTextInput* DialogTextInput::nextEditableSibling() const
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return nullptr;

    // The search follows child order from the next position and does not wrap round, so the last
    // box finds nothing.
    const int start = parent->getIndexOfChildComponent (this) + 1;
    for (int i = start; i < parent->getNumChildComponents(); ++i)
        if (auto* sibling = dynamic_cast<DialogTextInput*> (parent->getChildComponent (i)))
            if (sibling->isVisible() && sibling->isEnabled())
                return sibling;
    return nullptr;
}
