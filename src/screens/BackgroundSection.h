#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The main screen's painted backdrop: black, the static background picture and a fading band
// across the top. Drawn once into a cached image and only redrawn when invalidated.
class BackgroundSection : public juce::Component
{
public:
    BackgroundSection();

    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::Drawable> fadedRectangle;
    juce::Image staticBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundSection)
};
