/*
 * Asks for a tempo and for the way to reach it, and draws the mode box in a look of its own.
 * createComponents adds the box to the frame's controls and installLooks then gives it the look,
 * so they must run in that order. Each text change recomputes `value` from the typed number or the
 * start value, and saving hands `value` to the handler with a token for the chosen mode.
 */
#include "dialogs/TempoTargetDialog.h"

#include "dialogs/NumberInput.h"
#include "services/DecimalText.h"
#include "services/HiddenText.h"

namespace
{
constexpr float comboFontHeight = 14.0f;
const juce::Colour black { 0xFF000000 };
const juce::Colour white { 0xFFFFFFFF };
} // namespace

CustomComboBoxLookAndFeel::CustomComboBoxLookAndFeel()
{
    // drawComboBox reads the box colours through the box, so a colour set on the box itself wins
    // over these; the list's highlight colours are read from this look directly.
    setColour (juce::ComboBox::backgroundColourId, white);
    setColour (juce::ComboBox::outlineColourId, black);
    setColour (juce::ComboBox::textColourId, black);
    setColour (juce::PopupMenu::backgroundColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFFD3D3D3));
    setColour (juce::PopupMenu::highlightedTextColourId, black);
    setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (0xFF2B6CC4));
}

CustomComboBoxLookAndFeel::~CustomComboBoxLookAndFeel() = default;

void CustomComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                   bool isActive, bool isHighlighted, bool, bool, const juce::String& text,
                                                   const juce::String&, const juce::Drawable*, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (juce::Colour (0xFF808080));
        // The line stops 5 pixels short of each side, so a row 100 wide gets a line of 90. The
        // limits keep a row narrower than 10 from giving a negative width.
        g.fillRect (area.getX() + 5, area.getY(), juce::jmax (0, area.getWidth() - 10), area.getHeight() > 0 ? 1 : 0);
        return;
    }

    const auto r = area.reduced (1);
    // An item's own text colour replaces black, but the highlight below replaces both. An inactive
    // item gets no highlight.
    auto colour = textColour != nullptr ? *textColour : black;
    if (isActive && isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);
    g.setFont (comboFont.withHeight (comboFontHeight));
    // The margin shrinks with narrow rows: 60 pixels give 3, and 100 or more give 5.
    const int margin = juce::jmin (5, area.getWidth() / 20);
    g.drawFittedText (text, r.getX() + margin, r.getY(), juce::jmax (0, r.getWidth() - 2 * margin), r.getHeight(),
                      juce::Justification::centredLeft, 1, 0.0f);
}

void CustomComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                              int buttonW, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, (float) width, (float) height };
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, 0.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds, 0.0f, 2.0f);
    if (box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::focusedOutlineColourId));
        g.drawRect (bounds.reduced (1.0f), 2.0f);
    }

    const auto x = (float) buttonX;
    const auto w = (float) buttonW;
    const auto y = (float) buttonY;
    const auto h = (float) height;
    juce::Path arrow;
    // The points are fractions of the button's width and the box's full height. With both at 30,
    // the tip is at (7.5, 18) and the upper corners at (3, 12) and (12, 12) from the button's
    // corner, so the arrow points down.
    arrow.addTriangle (x + 0.25f * w, y + 0.6f * h, x + 0.1f * w, y + 0.4f * h, x + 0.4f * w, y + 0.4f * h);
    g.setColour (box.findColour (juce::ComboBox::textColourId));
    g.fillPath (arrow);
}

juce::Font CustomComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return comboFont.withHeight (comboFontHeight);
}

juce::Font CustomComboBoxLookAndFeel::getLabelFont (juce::Label& label)
{
    // A combo box shows its text in a child label, which gets the combo font here; other labels
    // keep their own.
    if (dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr)
        return comboFont.withHeight (comboFontHeight);
    return label.getFont();
}

bool TempoModeBox::keyPressed (const juce::KeyPress& key)
{
    // The base class would open the list on Return. Returning false lets the key travel on to the
    // parent.
    if (key.getKeyCode() == juce::KeyPress::returnKey)
        return false;
    return juce::ComboBox::keyPressed (key);
}

KDTempoTargetDialog::KDTempoTargetDialog (juce::Component* owner)
    : ValueDialogFrame ("Target Tempo", "Specify the desired tempo, the speed will be modified automatically.", owner,
                        { "Target Tempo (BPM)", "tempoTargetInput", "tempoTargetCancelButton", "tempoTargetSaveButton" })
{
}

KDTempoTargetDialog::~KDTempoTargetDialog()
{
    // The box must let go of the look before the look, a member of this dialog, is destroyed.
    if (modeDropdown != nullptr)
        modeDropdown->setLookAndFeel (nullptr);
}

void KDTempoTargetDialog::createComponents()
{
    // The base call comes first because the input box is used right below without a null check.
    ValueDialogFrame::createComponents();

    // Escape in the open input box cancels the dialog too, rather than only putting the text back.
    getInput()->onEscapeKey = [self = juce::Component::SafePointer<KDTempoTargetDialog> (this)] {
        // The safe pointer turns null once the dialog is deleted, so the handler never reaches a
        // dead dialog.
        if (self != nullptr)
            clickIfAvailable (self->getCancelButton());
    };

    // The window paints a custom component's name above it: this is the box's caption.
    modeDropdown = std::make_unique<TempoModeBox> ("Adjustment Mode");
    modeDropdown->setComponentID ("tempoTargetModeDropdown");
    // Item IDs start at 1 because a combo box reserves 0 for "nothing selected".
    modeDropdown->addItem ("Redo Speed (Tempo and Pitch)", redoSpeed);
    modeDropdown->addItem ("Adjust Tempo Only (Keep Pitch the Same)", keepPitch);
    modeDropdown->setSelectedId (redoSpeed, juce::dontSendNotification);
    addCustomComponent (modeDropdown.get());

    // The keyboard starts on the tempo, the value the dialog asks for, although the mode box
    // sits above it; Tab then goes to the mode box and back.
    getInput()->setExplicitFocusOrder (1);
    modeDropdown->setExplicitFocusOrder (2);
}

void KDTempoTargetDialog::installLooks()
{
    ValueDialogFrame::installLooks();
    if (modeDropdown != nullptr)
        modeDropdown->setLookAndFeel (&comboLookAndFeel);
}

juce::String KDTempoTargetDialog::initialText() const
{
    return formatTwoDecimals (startValue);
}

void KDTempoTargetDialog::textChanged (const juce::String& typed)
{
    // A typed number is held to the tempo range; no usable number falls back to the start value,
    // which is not limited.
    const auto number = parseNumberInput (typed);
    // "5" gives 20 and "3000" gives 2000, while "0.5" or an empty box gives the start value.
    // Typing "140" passes through 20 for "1" and "14" before it reaches 140.
    if (! number.has_value() || *number < 1.0f)
        value = startValue;
    else
        value = juce::jlimit (lowestTempo, highestTempo, *number);
}

void KDTempoTargetDialog::save()
{
    if (! onSave)
        return;
    // Anything but a selected redoSpeed, including a missing box, yields the keep-pitch token.
    const bool redo = modeDropdown != nullptr && modeDropdown->getSelectedId() == redoSpeed;
    onSave (value, redo ? HiddenText::tempoRedoSpeedToken() : HiddenText::tempoKeepPitchToken());
}

void KDTempoTargetDialog::layoutChildren (int width, int height)
{
    ValueDialogFrame::layoutChildren (width, height);
    // The offset counts from the bottom edge: a height of 300 puts the box's top at 130. Placing
    // it after the base layout makes these bounds the final ones.
    if (modeDropdown != nullptr)
        modeDropdown->setBounds (35, height - 170, 430, 30);
}
