#pragma once

#include "widgets/SoftTrack.h"

// The look of the control sections' sliders: a white track 5 units high, a white round thumb,
// and the soft track lit between the slider's zero point (its double-click value, else its
// minimum) and the thumb. Each slider gets its own look and so its own image caches.
class SoftTrackSliderLook : public juce::LookAndFeel_V4
{
public:
    SoftTrackSliderLook();
    ~SoftTrackSliderLook() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    std::array<juce::Colour, 2> glowColours;
    SoftTrackCaches softTrackCaches;
};

// The pitch and speed sliders draw alike; the two names say which slider a look belongs to.
class PitchSliderCLAF final : public SoftTrackSliderLook
{
};

class SpeedSliderCLAF final : public SoftTrackSliderLook
{
};
