#include "sections/SectionLayout.h"

void placeArrowPair (SvgButton& down, SvgButton& up, int centreX, const SectionArrowArt& art)
{
    constexpr int arrowY = 102;
    constexpr int arrowReach = 80;
    const auto left = roundedSizeOf (*art.arrowLeftIcon);
    const auto right = roundedSizeOf (*art.arrowRightIcon);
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
    if (image != nullptr)
        drawImageAt (g, image, (columnWidth - static_cast<float> (roundedSizeOf (*image).x)) * 0.5f + columnLeft, y);
}

float parameterValueOr (const juce::AudioParameterFloat* parameter, float fallback)
{
    return parameter != nullptr ? parameter->get() : fallback;
}

void followPolledValue (float polled, float& last, WrenSlider& slider, ReadoutArea& area, const ValueReadout& readout,
                        ValueReadout::Column column, juce::Component& panel)
{
    if (! takePolledValue (last, polled))
        return;
    if (std::isfinite (polled))
        slider.setValue (polled, juce::dontSendNotification);
    area.moveTo (readout.areaOf (polled, column), panel);
}

ValueReadout::Column halfColumn (int panelWidth, int index)
{
    const float halfF = static_cast<float> (panelWidth) * 0.5f;
    return { halfF * static_cast<float> (index), halfF };
}

void layOutHalfColumns (int panelWidth, const SectionArrowArt& art, const HalfColumnMeasures& measures, const HalfColumnParts& left,
                        const HalfColumnParts& right)
{
    const int half = panelWidth / 2;
    const int quarter = panelWidth / 4;
    placeArrowPair (left.downArrow, left.upArrow, quarter, art);
    placeArrowPair (right.downArrow, right.upArrow, half + quarter, art);

    // Cut towards zero, unlike the value buttons, which round.
    const float sliderLeft = (static_cast<float> (half) - measures.sliderWidth) * 0.5f;
    const int sliderY = static_cast<int> (measures.sliderY);
    const int sliderWidth = static_cast<int> (measures.sliderWidth);
    left.slider.setBounds (static_cast<int> (sliderLeft), sliderY, sliderWidth, 40);
    right.slider.setBounds (static_cast<int> (sliderLeft + static_cast<float> (half)), sliderY, sliderWidth, 40);

    placeValueButton (left.valueButton, halfColumn (panelWidth, 0), measures.valueButtonWidth, measures.valueButtonHeight);
    placeValueButton (right.valueButton, halfColumn (panelWidth, 1), measures.valueButtonWidth, measures.valueButtonHeight);
}

void paintHalfColumnArt (juce::Graphics& g, int panelWidth, const HalfColumnParts& left, const HalfColumnParts& right)
{
    const float half = static_cast<float> (panelWidth / 2);
    drawImageCentredIn (g, left.title, 0.0f, half, 44.0f);
    drawImageCentredIn (g, right.title, half, half, 44.0f);
    drawImageCentredIn (g, left.unitLabel, 0.0f, half, 136.0f);
    drawImageCentredIn (g, right.unitLabel, half, half, 136.0f);
}
