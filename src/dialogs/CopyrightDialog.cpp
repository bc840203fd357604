/*
 * Fills a modal alert window with a read-only code editor showing the embedded licence text and
 * one button below it. The host calls createComponents, createButtons and installLooks in turn,
 * and DialogFrame calls layoutChildren whenever the window's size settles. A click only runs
 * onClose; the window stays until its host deletes it.
 */
#include "dialogs/CopyrightDialog.h"

#include <BinaryData.h>

namespace
{
constexpr int textViewX = 35;
constexpr int textViewY = 90;
constexpr int textViewWidth = 410;
constexpr int textViewHeight = 150;
} // namespace

JuceDialogCodeEditorLookAndFeel::JuceDialogCodeEditorLookAndFeel()
{
    setColour (juce::CodeEditorComponent::highlightColourId, juce::Colour::fromString ("FFCEC9FF"));
    setColour (juce::CodeEditorComponent::defaultTextColourId, juce::Colour (0xFF000000));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF000000));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
}

KDCopyrightDialog::KDCopyrightDialog (juce::Component* owner)
    : DialogFrame ("Licence Agreement", {}, owner),
      textFont (embeddedFont (BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize, fontHeight)),
      buttonFont (embeddedFont (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize, fontHeight)),
      okFace (makeDialogButtonFace (juce::Colour (0xFF000000), false)),
      okHoverFace (makeDialogButtonFace (juce::Colour (0xFF2A2A2A), false))
{
}

KDCopyrightDialog::~KDCopyrightDialog()
{
    // The text view must let go of the look, a member of this dialog, before that look is
    // destroyed.
    textView.setLookAndFeel (nullptr);
}

void KDCopyrightDialog::createComponents()
{
    topSpacer = makeDialogSpacer();
    addCustomComponent (topSpacer.get());

    textView.setReadOnly (true);
    textView.setFont (textFont);
    textView.loadContent (juce::String::fromUTF8 (BinaryData::EULA_txt, BinaryData::EULA_txtSize));
    textView.setColour (juce::CodeEditorComponent::backgroundColourId, juce::Colour (0xFFFFFFFF));
    textView.setLineNumbersShown (false);
    textView.setScrollbarThickness (10);
    // The window sizes itself from its children's sizes as they are added.
    textView.setSize (textViewWidth, textViewHeight);
    addCustomComponent (&textView);

    bottomSpacer = makeDialogSpacer();
    addCustomComponent (bottomSpacer.get());
}

void KDCopyrightDialog::createButtons()
{
    // The click arrives through the message queue, so the handler checks that the dialog still
    // exists.
    juce::Component::SafePointer<KDCopyrightDialog> self { this };
    okButton = makeFaceButton (okText, *okFace, *okHoverFace, buttonFont, juce::Colour (0xFFFFFFFF), "copyrightOkButton", [self] {
        if (self != nullptr && self->onClose)
            self->onClose();
    });
    addCustomComponent (okButton.get());
}

void KDCopyrightDialog::installLooks()
{
    DialogFrame::installLooks();
    textView.setLookAndFeel (&textViewLookAndFeel);
    // A look change gives the text view a new caret even while it is read-only; switching the
    // mode off and on removes it again.
    textView.setReadOnly (false);
    textView.setReadOnly (true);
}

void KDCopyrightDialog::layoutChildren (int width, int height)
{
    // At the fixed width of 500 this gives max (0, 480) - 70 = 410, the same as textViewWidth.
    textView.setBounds (textViewX, textViewY, juce::jmax (0, width - 20) - 70, textViewHeight);
    // Adding the text view can already trigger a layout, at which time the button does not exist
    // yet.
    if (okButton != nullptr)
    {
        // A button 211 wide is centred at (500 - 211) / 2 = 144.
        const auto size = naturalSize (*okButton);
        okButton->setBounds ((width - size.x) / 2, height - size.y - buttonBottomMargin, size.x, size.y);
    }
}
