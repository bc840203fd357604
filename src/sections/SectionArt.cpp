#include "sections/SectionArt.h"

#include "resources/Palette.h"

#include <BinaryData.h>

namespace
{
std::unique_ptr<juce::Drawable> hoverCopyOf (const juce::Drawable& icon)
{
    auto copy = icon.createCopy();
    copy->replaceColour (juce::Colours::white, paletteLightGrey);
    return copy;
}
} // namespace

juce::Font makeSectionValueFont()
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize);
    return juce::Font (typeface).withHeight (14.0f);
}

std::unique_ptr<juce::Drawable> loadSectionDrawable (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

juce::Point<int> roundedSizeOf (const juce::Drawable& drawable)
{
    const auto bounds = drawable.getDrawableBounds().transformedBy (drawable.getTransform());
    return { juce::roundToInt (bounds.getWidth()), juce::roundToInt (bounds.getHeight()) };
}

void drawImageAt (juce::Graphics& g, const juce::Drawable* drawable, float x, float y)
{
    if (drawable != nullptr)
        drawable->draw (g, 1.0f, juce::AffineTransform::translation (x, y));
}

SectionArrowArt::SectionArrowArt()
    : arrowLeftIcon (loadSectionDrawable (BinaryData::big_white_arrow_left_svg, BinaryData::big_white_arrow_left_svgSize)),
      arrowRightIcon (loadSectionDrawable (BinaryData::big_white_arrow_right_svg, BinaryData::big_white_arrow_right_svgSize)),
      arrowLeftHoverIcon (hoverCopyOf (*arrowLeftIcon)),
      arrowRightHoverIcon (hoverCopyOf (*arrowRightIcon))
{
}
