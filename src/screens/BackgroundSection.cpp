#include "screens/BackgroundSection.h"

#include <BinaryData.h>

BackgroundSection::BackgroundSection()
{
    setOpaque (false);
    fadedRectangle = juce::Drawable::createFromImageData (BinaryData::faded_rectangle_svg, BinaryData::faded_rectangle_svgSize);
    staticBackground = juce::ImageFileFormat::loadFrom (BinaryData::static_background_png, BinaryData::static_background_pngSize);
    setBufferedToImage (true);
}

void BackgroundSection::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFF000000));
    g.fillRect (getLocalBounds().toFloat());

    // At its own size in logical points: the main screen, shorter than the picture, cuts off
    // its bottom rows.
    if (staticBackground.isValid() && ! g.isClipEmpty())
        g.drawImageAt (staticBackground, 0, 0);

    if (fadedRectangle != nullptr)
        fadedRectangle->draw (g, 1.0f);
}
