#include "widgets/SvgButton.h"

#include "widgets/ButtonBehaviour.h"

namespace
{
// The face is rendered at three times the button's size and scaled down, which keeps thin
// strokes and small text crisp at any editor scale.
constexpr float oversampling = 3.0f;

juce::Rectangle<float> transformedBounds (const juce::Drawable& drawable)
{
    return drawable.getDrawableBounds().transformedBy (drawable.getTransform());
}

bool isRightButton (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown();
}
} // namespace

SvgButton::SvgButton (const juce::String& name,
                      const juce::String& labelTextToUse,
                      const juce::Drawable& iconToCopy,
                      const juce::Font& fontToUse,
                      const juce::Colour& textColourToUse,
                      float fontHeight,
                      float x,
                      float y,
                      float paddingToUse,
                      bool disabled,
                      std::function<void()> clickHook)
    : juce::Button (name),
      icon (iconToCopy.createCopy()),
      font (fontToUse),
      labelText (labelTextToUse),
      clickCallback (std::move (clickHook)),
      textColour (textColourToUse),
      isDisabled (disabled),
      padding (paddingToUse)
{
    font.setHeight (fontHeight);

    const auto box = transformedBounds (*icon);
    setBounds ((int) x, (int) y, (int) (box.getWidth() + padding), (int) (box.getHeight() + padding));
    setEnabled (! isDisabled);

    addAndMakeVisible (spinner);
    spinner.setVisible (isBusy);
    buttonBehaviour::applyCursorRule (*this);
    buttonBehaviour::answerPointerOnly (*this);
}

SvgButton::~SvgButton() = default;

void SvgButton::setBusy (bool shouldBeBusy)
{
    isBusy = shouldBeBusy;
    spinner.setVisible (isBusy);
    buttonBehaviour::applyCursorRule (*this);
    repaint();
}

void SvgButton::setDisabled (bool shouldBeDisabled)
{
    isDisabled = shouldBeDisabled;
    setEnabled (! isDisabled);
    buttonBehaviour::applyCursorRule (*this);
    repaint();
}

void SvgButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    buttonBehaviour::notifyHover (*this, mouseEnterCallback);
}

void SvgButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    buttonBehaviour::notifyHover (*this, mouseExitCallback);
}

void SvgButton::menuClosed()
{
    if (! contains (getMouseXYRelative()))
        buttonBehaviour::notifyHover (*this, mouseExitCallback);
}

void SvgButton::mouseDown (const juce::MouseEvent& e)
{
    if (! isRightButton (e))
    {
        juce::Button::mouseDown (e);
        return;
    }

    if (! isDisabled && ! isBusy && rightClickCallback)
        rightClickCallback (e);
}

// The framework button marks itself down on a drag with any mouse button held, and its release
// then counts as a click. A right press must stay a right click only, so right-button drags and
// releases never reach it.
void SvgButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! isRightButton (e))
        juce::Button::mouseDrag (e);
}

void SvgButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isRightButton (e))
        juce::Button::mouseUp (e);
}

void SvgButton::resized()
{
    spinner.setBounds (buttonBehaviour::spinnerBounds (getWidth(), getHeight()));
}

void SvgButton::clicked()
{
    buttonBehaviour::runClickRule (*this);
}

void SvgButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto* face = (highlighted && ! isBusy && hoverDrawable != nullptr) ? hoverDrawable.get() : icon.get();

    if (face != nullptr)
    {
        if (highQuality)
            drawFaceOversampled (g, *face);
        else
            face->draw (g, 1.0f, getTransform());
    }

    if (! isBusy && labelText.isNotEmpty())
    {
        g.setColour (textColour.withAlpha (isDisabled ? 0.7f : 1.0f));
        g.setFont (font);
        g.drawText (labelText, getLocalBounds().toFloat(), juce::Justification::centred, true);
    }
}

// The face is scaled uniformly until its box meets the image's width or height, anchored at the
// top-left: the padded button size is thus filled, not inset.
void SvgButton::drawFaceOversampled (juce::Graphics& g, const juce::Drawable& face) const
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto imageWidth = (int) (oversampling * width);
    const auto imageHeight = (int) (oversampling * height);
    const auto box = transformedBounds (face);

    if (imageWidth <= 0 || imageHeight <= 0 || box.isEmpty())
        return;

    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
    {
        juce::Graphics imageGraphics (image);
        const auto k = juce::jmin (oversampling * width / box.getWidth(), oversampling * height / box.getHeight());
        face.draw (imageGraphics, 1.0f, juce::AffineTransform::translation (-box.getX(), -box.getY()).scaled (k));
    }

    g.drawImageTransformed (image, juce::AffineTransform::scale (width / (float) imageWidth, height / (float) imageHeight));
}
