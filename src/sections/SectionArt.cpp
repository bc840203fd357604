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
    copy->replaceColour (juce::Colours::white, paletteLightGrey);
    return copy;
}

juce::Font sofiaSansRegular (float height)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize)).withHeight (height);
}

juce::Font sofiaSansLight (float height)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize)).withHeight (height);
}
} // namespace sectionArt
