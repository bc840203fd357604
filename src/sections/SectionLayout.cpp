/*
 * Computes where a column's arrows, value button and images go, from their rounded sizes.
 */
#include "sections/SectionLayout.h"

void placeArrowPair (SvgButton& down, SvgButton& up, int centreX, const SectionArrowArt& art)
{
    constexpr int arrowY = 102;
    constexpr int arrowReach = 80;
    const auto left = roundedSizeOf (*art.arrowLeftIcon);
    const auto right = roundedSizeOf (*art.arrowRightIcon);
    // With a centre of 200 and an arrow 20 wide, the left edge is 200 - 10 - 80 = 110. Halving an
    // odd width drops the half pixel.
    down.setBounds (centreX - left.x / 2 - arrowReach, arrowY, left.x, left.y);
    up.setBounds (centreX - right.x / 2 + arrowReach, arrowY, right.x, right.y);
}

void placeValueButton (SvgButton& button, ValueReadout::Column column, float width, float height)
{
    button.setBounds (juce::roundToInt (column.left + (column.width - width) * 0.5f), static_cast<int> (ValueReadout::lineTop),
                      juce::roundToInt (width), juce::roundToInt (height));
}

void drawImageCentredIn (juce::Graphics& g, const juce::Drawable* image, float columnLeft, float columnWidth, float y)
{
    // The null test must come first, because measuring dereferences the image. An image 30 wide in
    // a column of 100 starts 35 in.
    if (image != nullptr)
        drawImageAt (g, image, (columnWidth - static_cast<float> (roundedSizeOf (*image).x)) * 0.5f + columnLeft, y);
}
