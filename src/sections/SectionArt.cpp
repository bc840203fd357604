/*
 * Turns embedded SVG and font data into drawables and fonts, and measures and draws the results.
 * The arrow set loads its two white icons first and derives the hover faces from them.
 */
#include "sections/SectionArt.h"

#include "resources/Palette.h"

#include <BinaryData.h>

namespace sectionArt
{
std::unique_ptr<juce::Drawable> loadDrawable (const void* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

std::unique_ptr<juce::Drawable> makeHoverCopy (const juce::Drawable& whiteIcon)
{
    auto copy = whiteIcon.createCopy();
    // Recolours the copy in place, so the icon passed in stays white for the resting face.
    copy->replaceColour (juce::Colours::white, paletteLightGrey);
    return copy;
}

juce::Font sofiaSansRegular (float height)
{
    // Builds a typeface from the embedded data on each call, so a caller that needs the font often
    // should keep the result.
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize)).withHeight (height);
}

juce::Font sofiaSansLight (float height)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize)).withHeight (height);
}
} // namespace sectionArt

juce::Font makeSectionValueFont()
{
    return sectionArt::sofiaSansRegular (14.0f);
}

juce::Point<int> roundedSizeOf (const juce::Drawable& drawable)
{
    // The drawable's own transform counts: content 20 wide scaled by 1.5 measures 30.
    const auto bounds = drawable.getDrawableBounds().transformedBy (drawable.getTransform());
    return { juce::roundToInt (bounds.getWidth()), juce::roundToInt (bounds.getHeight()) };
}

void drawImageAt (juce::Graphics& g, const juce::Drawable* drawable, float x, float y)
{
    if (drawable != nullptr)
        drawable->draw (g, 1.0f, juce::AffineTransform::translation (x, y));
}

// Members are initialised in the order the struct declares them, so both icons must stay declared
// ahead of the hover copies that read them.
SectionArrowArt::SectionArrowArt()
    : arrowLeftIcon (sectionArt::loadDrawable (BinaryData::big_white_arrow_left_svg, BinaryData::big_white_arrow_left_svgSize)),
      arrowRightIcon (sectionArt::loadDrawable (BinaryData::big_white_arrow_right_svg, BinaryData::big_white_arrow_right_svgSize)),
      arrowLeftHoverIcon (sectionArt::makeHoverCopy (*arrowLeftIcon)),
      arrowRightHoverIcon (sectionArt::makeHoverCopy (*arrowRightIcon))
{
}
