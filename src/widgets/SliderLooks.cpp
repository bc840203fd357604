/*
 * Draws a linear slider in two layers: drawSoftTrack paints the track with its lit stretch, then
 * the round thumb covers the end of that stretch. The thumb radius that JUCE asks for in its
 * layout is also the one drawn, so both must come from getSliderThumbRadius.
 */
#include "widgets/SliderLooks.h"

#include "resources/Palette.h"

namespace
{
constexpr int thumbRadius = 8;
constexpr float trackHeight = 5.0f;
} // namespace

SoftTrackSliderLook::SoftTrackSliderLook()
    : glowColours { paletteGreen, paletteLightGreen }
{
    setColour (juce::Slider::trackColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xFFFFFFFF));
}

SoftTrackSliderLook::~SoftTrackSliderLook() = default;

int SoftTrackSliderLook::getSliderThumbRadius (juce::Slider&)
{
    return thumbRadius;
}

void SoftTrackSliderLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto radius = (float) getSliderThumbRadius (slider);
    // A slider from -12 to 12 that returns to 0 on a double click lights up from its middle;
    // without a return value it lights up from the left end.
    const auto zeroValue = slider.isDoubleClickReturnEnabled() ? slider.getDoubleClickReturnValue() : slider.getMinimum();
    const auto zeroX = slider.getPositionOfValue (zeroValue);
    const auto centreY = (float) y + (float) height * 0.5f;

    drawSoftTrack (softTrackCaches, g, slider.findColour (juce::Slider::trackColourId), glowColours,
                   { (float) x, centreY - trackHeight / 2.0f, (float) width, trackHeight }, zeroX, sliderPos);

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (sliderPos - radius, centreY - radius, 2.0f * radius, 2.0f * radius);
}
