/*
 * Draws an ad card centred in the component and runs its close and link buttons. Nothing is
 * painted or laid out until the ad manager reports an ad; that callback sets adLoaded, places the
 * buttons and passes the event on to onAdReady. Painting and button layout both read the manager's
 * record and both measure from cardOrigin, so artwork, text and buttons move together on a resize.
 * Closing registers the view, clears adLoaded and then calls onAdClosed.
 */
#include "ads/AdComponent.h"

#include "platform/Launcher.h"
#include "resources/Palette.h"
#include "widgets/ButtonFace.h"

#include <BinaryData.h>

namespace
{
constexpr float buttonGap = 15.0f;
constexpr float buttonBottomMargin = 28.5f;
constexpr float textHeight = 23.0f;
const juce::Colour closeFill { 0xff000000 };
const juce::Colour closeHoverFill { 0xff2a2a2a };

std::unique_ptr<juce::Drawable> flatFace (juce::Colour fill, float width)
{
    return makeButtonFace (fill, juce::Colours::transparentBlack, nullptr, width, 0.0f, 0.0f, 0.0f);
}

// The hover face of a coloured button: darker when the colour is already bright, else brighter.
juce::Colour hoverColourOf (juce::Colour colour)
{
    return colour.getBrightness() > 0.9f ? colour.darker (0.2f) : colour.brighter (0.2f);
}

// The height of 14 is only a starting value: paint raises the regular and bold fonts to textHeight
// before measuring or drawing with them.
juce::Font embeddedFont (const void* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size))).withHeight (14.0f);
}

// getDrawableBounds ignores the drawable's own transform, so it is applied here to get the size as
// drawn.
juce::Rectangle<float> boundsOf (const juce::Drawable& drawable)
{
    return drawable.getDrawableBounds().transformedBy (drawable.getTransform());
}
} // namespace

// Only the first, case-sensitive match is split out. "Get 50% off today" with "50%" gives "Get ",
// "50%" and " off today"; the spaces stay in the outer parts, so the pieces join up again
// unchanged.
std::array<juce::String, 3> splitAdCopy (const juce::String& copy, const juce::String& highlighted)
{
    // An empty search string would be found at index 0 and push the whole copy into the last part,
    // so it is treated as no match.
    const auto start = highlighted.isEmpty() ? -1 : copy.indexOf (highlighted);

    if (start < 0)
        return { copy, {}, {} };

    return { copy.substring (0, start), highlighted, copy.substring (start + highlighted.length()) };
}

std::array<juce::Rectangle<int>, 3> layoutAdCopy (const std::array<juce::String, 3>& parts,
                                                  const juce::Font& regular,
                                                  const juce::Font& bold,
                                                  float centreX,
                                                  float top)
{
    std::array<float, 3> widths {};
    // Rounding up keeps each box at least as wide as its text once the width is cast to int. Index
    // 1 is the highlighted part, measured in bold.
    for (std::size_t i = 0; i < parts.size(); ++i)
        widths[i] = std::ceil ((i == 1 ? bold : regular).getStringWidthFloat (parts[i]));

    // The three parts are centred as one line: widths 40, 30 and 50 around a centreX of 200 start
    // at 140, giving boxes at 140, 180 and 210.
    auto x = centreX - (widths[0] + widths[1] + widths[2]) * 0.5f;
    std::array<juce::Rectangle<int>, 3> boxes;

    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        // Only the stored position is truncated; x itself keeps its fraction, so rounding does not
        // build up from box to box.
        boxes[i] = { (int) x, (int) top, (int) widths[i], (int) std::ceil (regular.getHeight()) };
        x += widths[i];
    }

    return boxes;
}

AdComponent::AdComponent (AdServiceEndpoints endpoints)
    : adManager (std::make_unique<AdManager> (std::move (endpoints))),
      closeFace (flatFace (closeFill, 211.0f)),
      closeHoverFace (flatFace (closeHoverFill, 211.0f)),
      adIcon (juce::Drawable::createFromImageData (BinaryData::ad_new_icon_svg, BinaryData::ad_new_icon_svgSize)),
      logo (juce::Drawable::createFromImageData (BinaryData::large_logo_name_svg, BinaryData::large_logo_name_svgSize)),
      backgroundImage (juce::ImageFileFormat::loadFrom (BinaryData::ad_background_png, BinaryData::ad_background_pngSize)),
      smallCloseFace (flatFace (closeFill, 127.0f)),
      smallCloseHoverFace (flatFace (closeHoverFill, 127.0f)),
      linkFace (flatFace (paletteAmber, 127.0f)),
      linkHoverFace (flatFace (hoverColourOf (paletteAmber), 127.0f)),
      boldFont (embeddedFont (BinaryData::SofiaSansBold_ttf, BinaryData::SofiaSansBold_ttfSize)),
      regularFont (embeddedFont (BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize)),
      lightFont (embeddedFont (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize))
{
    // Must follow the initialisers, because the buttons are built from the faces and lightFont.
    createButtons();
    setInterceptsMouseClicks (true, true);

    // The SafePointer turns null when the component is deleted, so a late callback does nothing.
    adManager->onAdReady = [safeThis = juce::Component::SafePointer<AdComponent> (this)]
    {
        if (safeThis != nullptr)
            safeThis->handleAdReady();
    };
}

AdComponent::~AdComponent() = default;

void AdComponent::createButtons()
{
    const auto makeButton = [this] (const char* name, const char* componentId, const char* label,
                                    const juce::Drawable& face, const juce::Drawable& hoverFace, void (AdComponent::*action)())
    {
        auto button = std::make_unique<SvgButton> (name, label, face, lightFont, juce::Colours::white, 14.0f, 0.0f, 0.0f, 0.0f, false,
                                                   [safeThis = juce::Component::SafePointer<AdComponent> (this), action]
                                                   {
                                                       if (safeThis != nullptr)
                                                           (safeThis.getComponent()->*action)();
                                                   });
        button->setComponentID (componentId);
        button->setHoverDrawable (hoverFace);
        // Added without being made visible; layoutButtons shows the buttons that suit the ad.
        addChildComponent (*button);
        return button;
    };

    closeButton = makeButton ("Close Button", "adCloseButton", "Close", *closeFace, *closeHoverFace, &AdComponent::closeAd);
    smallCloseButton = makeButton ("Close Button Small", "adCloseButtonSmall", "Close", *smallCloseFace, *smallCloseHoverFace, &AdComponent::closeAd);
    // The label starts empty because its text comes from the ad record, set in layoutButtons.
    linkButton = makeButton ("Ad Link Button", "adLinkButton", "", *linkFace, *linkHoverFace, &AdComponent::openLink);
}

// Goes negative when the component is smaller than the card: 100 pixels too narrow gives x = -50,
// so the card overhangs both sides equally.
juce::Point<float> AdComponent::cardOrigin() const
{
    return { (static_cast<float> (getWidth()) - cardWidth) * 0.5f, (static_cast<float> (getHeight()) - cardHeight) * 0.5f };
}

void AdComponent::handleAdReady()
{
    // Set before onAdReady runs, so a handler that resizes this component already gets a full
    // layout.
    adLoaded = true;
    layoutButtons();

    if (onAdReady)
        onAdReady();
}

void AdComponent::layoutButtons()
{
    const auto origin = cardOrigin();
    const auto centreX = origin.x + cardWidth * 0.5f;
    const auto& record = adManager->record;

    const auto place = [&] (SvgButton& button, float x, const juce::Rectangle<float>& face)
    {
        const auto y = origin.y + cardHeight - face.getHeight() - buttonBottomMargin;
        button.setBounds ((int) x, (int) y, (int) face.getWidth(), (int) face.getHeight());
        button.setVisible (true);
    };

    // The link button needs both an address and a label; if either is empty, the single wide close
    // button is used.
    if (record.linkUrl.isNotEmpty() && record.linkButtonText.isNotEmpty())
    {
        const auto face = boundsOf (*smallCloseFace);
        // Centres the pair as a unit. With a face 127 wide the total is 269, so the close button
        // starts 134.5 left of centre and the link button 7.5 right of it.
        const auto x = centreX - (2.0f * face.getWidth() + buttonGap) * 0.5f;
        place (*smallCloseButton, x, face);
        place (*linkButton, face.getWidth() + x + buttonGap, face);
        linkButton->setLabelText (record.linkButtonText);
    }
    else
    {
        const auto face = boundsOf (*closeFace);
        place (*closeButton, centreX - 0.5f * face.getWidth(), face);
    }
}

void AdComponent::resized()
{
    // Before an ad is ready there is no record to lay out from; handleAdReady does the first
    // layout at whatever size the component then has.
    if (adLoaded)
        layoutButtons();
}

void AdComponent::paint (juce::Graphics& g)
{
    if (! adLoaded)
        return;

    const auto origin = cardOrigin();
    const auto centreX = origin.x + cardWidth * 0.5f;

    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, (int) origin.x, (int) origin.y);

    if (adIcon != nullptr)
        adIcon->draw (g, 1.0f, juce::AffineTransform::translation (origin.x + 40.0f, origin.y + 38.5f));

    if (logo != nullptr)
        logo->draw (g, 1.0f, juce::AffineTransform::translation (centreX - boundsOf (*logo).getWidth() * 0.5f, origin.y + 58.5f));

    // The picture is centred on a point 255.5 below the card's top, whatever its size: one 100
    // high starts at 205.5, before truncation.
    if (const auto& picture = adManager->adImage; picture.isValid())
        g.drawImageAt (picture,
                       (int) (centreX - (float) picture.getWidth() * 0.5f),
                       (int) (origin.y + 221.5f - (float) picture.getHeight() * 0.5f + 34.0f));

    // Heights must be set before layoutAdCopy, which measures with these same fonts; otherwise the
    // boxes would not fit the drawn text.
    regularFont.setHeight (textHeight);
    boldFont.setHeight (textHeight);
    g.setColour (juce::Colours::black);

    const auto parts = splitAdCopy (adManager->record.adCopy, adManager->record.adCopyHighlighted);
    const auto boxes = layoutAdCopy (parts, regularFont, boldFont, centreX, origin.y + 128.5f);

    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        g.setFont (i == 1 ? boldFont : regularFont);
        g.drawText (parts[i], boxes[i], juce::Justification::left, false);
    }
}

void AdComponent::closeAd()
{
    // One report per ad, however quickly the button is pressed twice.
    if (! adLoaded)
        return;

    adManager->registerAdView();
    // Cleared before the callback, so a handler that calls closeAd again returns at the check
    // above.
    adLoaded = false;

    if (onAdClosed)
        onAdClosed();
}

void AdComponent::openLink()
{
    // createWithoutParsing keeps the address as written, leaving any query parameters inside the
    // string. The ad stays loaded, so it can still be closed and its view registered.
    platform::openWebUrl (juce::URL::createWithoutParsing (adManager->record.linkUrl));
}
