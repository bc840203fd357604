#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The full-window picture shown while the plug-in starts up and behind the ad banner. The art
// is a large vector picture, so it is rasterised once per pixel scale and size and afterwards
// only copied; the raster is released whenever the view is hidden.
class SplashComponent : public juce::Component
{
public:
    SplashComponent();

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

    // The raster the last paint made or reused; null when none is held.
    const juce::Image& getCachedArt() const noexcept { return cachedArt; }

private:
    void rasteriseArt (float pixelScale, int pixelWidth, int pixelHeight);

    std::unique_ptr<juce::Drawable> art;
    juce::Point<float> artOffset { -16.0f, -5.0f };
    juce::Image cachedArt;
    float cachedScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashComponent)
};
