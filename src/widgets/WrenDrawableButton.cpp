/*
 * Sizes and paints a button from a few state flags. updateBackground derives the component's
 * bounds from backgroundSize plus padding and asks for a repaint; painting then reads the flags
 * afresh and lays down the background, the icon or label, and the caption, in that order. setOn
 * and setDisabled therefore store their flag first and then go through updateBackground. Hover,
 * clicks, the cursor and the spinner's place go through the shared buttonBehaviour functions.
 */
#include "widgets/WrenDrawableButton.h"

#include "widgets/ButtonBehaviour.h"

namespace
{
// Used for both the measured path and the painted shape, so their outlines agree.
constexpr float backgroundCornerSize = 2.0f;
// Texts and icons of a disabled button turn this grey.
const juce::Colour disabledGrey { 0xFF8E8E8E };
// A proportion of the font height: 14-unit text gets 1.12 extra units per character.
constexpr float textKerning = 0.08f;
} // namespace

WrenDrawableButton::WrenDrawableButton (const juce::String& name,
                                        juce::String captionText,
                                        const juce::Font& fontToUse,
                                        std::function<void()> clickHook,
                                        juce::String label,
                                        float iconTopToUse,
                                        const juce::Font&,
                                        std::unique_ptr<juce::Drawable> iconToUse)
    : juce::Button (name),
      font (fontToUse),
      caption (std::move (captionText)),
      icon (std::move (iconToUse)),
      clickCallback (std::move (clickHook)),
      labelText (std::move (label)),
      iconTop (iconTopToUse)
{
    // Only the position lasts: updateBackground below keeps x and y but replaces the size.
    setBounds (0, 10, 100, 100);
    setEnabled (! isDisabled);
    addAndMakeVisible (spinner);
    // Must follow addAndMakeVisible, which would otherwise leave the spinner showing on an idle
    // button.
    spinner.setVisible (isBusy);
    buttonBehaviour::applyCursorRule (*this);
    buttonBehaviour::answerPointerOnly (*this);

    if (icon != nullptr)
    {
        greyIcon = icon->createCopy();
        // Only parts that are exactly white turn grey; the copy leaves the original icon's colours
        // intact.
        greyIcon->replaceColour (juce::Colours::white, disabledGrey);
    }

    updateBackground();
}

WrenDrawableButton::~WrenDrawableButton() = default;

void WrenDrawableButton::updateBackground()
{
    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 0.0f, backgroundSize.x, backgroundSize.y, backgroundCornerSize);
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (shape);
    background = std::move (drawable);

    const auto box = background->getDrawableBounds().transformedBy (background->getTransform());
    // The top-left corner stays put and fractions are cut off. With the default 46 by 28 shape, a
    // padding of 4 gives a 50 by 32 button.
    setBounds (getX(), getY(), (int) (box.getWidth() + padding), (int) (box.getHeight() + padding));
    // Needed even when the size is unchanged, because setBounds then repaints nothing and a new
    // state colour would not show.
    repaint();
}

void WrenDrawableButton::setDisabled (bool shouldBeDisabled)
{
    isDisabled = shouldBeDisabled;
    setEnabled (! isDisabled);
    buttonBehaviour::applyCursorRule (*this);
    updateBackground();
}

void WrenDrawableButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    buttonBehaviour::notifyHover (*this, mouseEnterCallback);
}

void WrenDrawableButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    buttonBehaviour::notifyHover (*this, mouseExitCallback);
}

void WrenDrawableButton::resized()
{
    spinner.setBounds (buttonBehaviour::spinnerBounds (getWidth(), getHeight()));
}

void WrenDrawableButton::clicked()
{
    buttonBehaviour::runClickRule (*this);
}

// The first match wins: disabled hides on, and on hides hover, so a lit button does not change
// under the pointer.
juce::Colour WrenDrawableButton::stateColour (bool highlighted) const
{
    if (isDisabled)
        return juce::Colour (0xFF405337);
    if (isOn)
        return juce::Colour (0xFF528436);
    if (highlighted)
        return juce::Colour (0xFF3F6A16);
    return juce::Colour (0xFF2C5B0C);
}

void WrenDrawableButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The background drawable only measures the button; the shape is filled here in the state colour.
    if (background != nullptr)
    {
        g.setColour (stateColour (highlighted));
        g.fillRoundedRectangle (0.0f, 0.0f, backgroundSize.x, backgroundSize.y, backgroundCornerSize);
    }

    // An icon suppresses the label. At a height of 28 the label's box is 25 - 14 = 11 high, from 3
    // down to the middle at 14.
    if (icon != nullptr)
        drawIcon (g);
    else if (labelText.isNotEmpty())
        drawText (g, labelText, 14.0f, labelColour,
                  { 0, 3, width, juce::jmax (0, juce::jmax (0, height - 3) - height / 2) },
                  juce::Justification::centredTop);

    if (! isBusy && caption.isNotEmpty())
    {
        // The caption's box starts one font height plus 5 from the top and ends 2 above the
        // bottom, where the text sits.
        constexpr float captionHeight = 10.0f;
        const auto top = (int) (captionHeight + 5.0f);
        // At a height of 28 this box runs from 15 to 26, just below the label's; the outer jmax
        // keeps it from going negative on buttons under 17 high.
        drawText (g, caption, captionHeight, captionColour,
                  { 0, top, width, juce::jmax (0, juce::jmax (0, height - 2) - top) },
                  juce::Justification::centredBottom);
    }
}

// Requires a non-null icon, which paintButton checks before calling.
void WrenDrawableButton::drawIcon (juce::Graphics& g) const
{
    const auto& drawable = (isDisabled && greyIcon != nullptr) ? *greyIcon : *icon;
    // Measured from the original icon even when the grey copy is drawn, so disabling never shifts
    // it.
    const auto box = icon->getDrawableBounds().transformedBy (icon->getTransform());
    const auto iconWidth = (int) box.getWidth();
    const auto iconHeight = (int) box.getHeight();
    // Integer halving keeps the icon on whole units: 15 wide in a 46 wide button starts at 31 / 2
    // = 15.
    const juce::Rectangle<float> area ((float) ((getWidth() - iconWidth) / 2), (float) (int) iconTop,
                                       (float) iconWidth, (float) iconHeight);

    drawable.draw (g, 1.0f, juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (box, area));
}

void WrenDrawableButton::drawText (juce::Graphics& g, const juce::String& textToDraw, float height, juce::Colour enabledColour,
                                   juce::Rectangle<int> area, juce::Justification justification) const
{
    g.setColour (isDisabled ? disabledGrey : enabledColour);
    g.setFont (font.withHeight (height).withExtraKerningFactor (textKerning));
    g.drawText (textToDraw, area, justification, true);
}
