/*
 * Gives the dialogs and their text boxes fixed colours and their own drawing in place of JUCE's
 * defaults. The constructors register the colours; drawAlertBox looks its colours up through the
 * alert, so a colour set on one alert wins over the look's. The text box look handles a label in
 * two states: being edited, where it only restyles the editor, and at rest, where it draws the
 * text itself.
 */
#include "widgets/DialogLooks.h"

namespace
{
// The outline is centred on the box edge, so the box's inset of 1 in drawAlertBox is half this
// thickness and keeps the whole stroke inside the window.
constexpr float alertCornerSize = 3.0f;
constexpr float alertOutlineThickness = 2.0f;
// The message starts below the title band and leaves room under it for the buttons.
constexpr int alertTextTop = 30;
constexpr int alertTextBottomGap = 20;
} // namespace

JuceDialogCustomLookAndFeel::JuceDialogCustomLookAndFeel()
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xFF000000));
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF000000));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFFFFF));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFFFFFFF));
}

JuceDialogCustomLookAndFeel::~JuceDialogCustomLookAndFeel() = default;

// The text area that JUCE passes in is ignored; the message is placed from the box and the
// constants above instead.
void JuceDialogCustomLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                                const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    const juce::Rectangle<float> box { 1.0f, 1.0f,
                                       (float) juce::jmax (0, alert.getWidth() - 2),
                                       (float) juce::jmax (0, alert.getHeight() - 2) };

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (box, alertCornerSize);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (box, alertCornerSize, alertOutlineThickness);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const auto textWidth = (int) box.getWidth();
    // Button row and gap come off the box height, not off the space below alertTextTop. For an
    // alert 200 high the box is 198, leaving 178 minus the button height.
    const auto textHeight = (int) (box.getHeight() - (float) getAlertWindowButtonHeight() - (float) alertTextBottomGap);
    textLayout.draw (g, juce::Rectangle<int> (1, alertTextTop, textWidth, textHeight).toFloat());
}

juce::Font JuceDialogCustomLookAndFeel::getAlertWindowTitleFont()
{
    // Only the typeface and style of the public font count here, since its height is replaced on
    // every call.
    return titleFont.withHeight (20.0f);
}

juce::Font JuceDialogCustomLookAndFeel::getAlertWindowMessageFont()
{
    return messageFont.withHeight (16.0f);
}

JuceDialogCustomLookAndFeelWhiteSpacerComponent::~JuceDialogCustomLookAndFeelWhiteSpacerComponent() = default;

// Draws nothing, so whatever lies behind the spacer shows through.
void JuceDialogCustomLookAndFeelWhiteSpacerComponent::paint (juce::Graphics&) {}

TextInputLookAndFeelTextbox::TextInputLookAndFeelTextbox()
{
    setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xFF000000));
}

TextInputLookAndFeelTextbox::~TextInputLookAndFeelTextbox() = default;

void TextInputLookAndFeelTextbox::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor.
    if (editor.isEnabled() && editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (juce::Colour (0x80808080));
        g.drawRect (0, 0, width, height, 1);
    }
}

void TextInputLookAndFeelTextbox::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While an editor is open it shows the text; drawing the label's text as well would put it
    // there twice.
    if (auto* editor = label.getCurrentTextEditor())
    {
        const juce::Colour black (0xFF000000);
        // Text already in the editor keeps the colour it was inserted with, so setting the colour
        // id alone would not turn it black.
        editor->applyColourToAllText (black, true);
        editor->setColour (juce::TextEditor::textColourId, black);
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
        editor->setColour (juce::TextEditor::highlightedTextColourId, black);
        editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFADD8E6));
        return;
    }

    g.setColour (juce::Colour (0xFF000000));
    g.setFont (label.getFont());
    // With padding 5, a label of 100 by 30 leaves 90 by 20 at (5, 5). Labels smaller than twice
    // the padding get an empty area rather than a negative size.
    const juce::Rectangle<int> textArea { padding, padding,
                                          juce::jmax (0, label.getWidth() - 2 * padding),
                                          juce::jmax (0, label.getHeight() - 2 * padding) };
    g.drawText (label.getText(), textArea, juce::Justification::centredLeft, true);
}
