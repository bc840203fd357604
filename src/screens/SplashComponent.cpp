/*
 * Draws a vector picture through a cached raster. paint works out the size in device pixels, has
 * rasteriseArt rebuild the raster when scale or size no longer fits, and draws it back at logical
 * size. Hiding the view drops the raster, so the first paint after showing it again builds a new
 * one.
 */
#include "screens/SplashComponent.h"

#include <BinaryData.h>

#include <cmath>

SplashComponent::SplashComponent()
    : art (juce::Drawable::createFromImageData (BinaryData::splash_wren_bg_svg, BinaryData::splash_wren_bg_svgSize))
{
}

void SplashComponent::visibilityChanged()
{
    if (! isVisible())
    {
        cachedArt = {};
        cachedScale = 0.0f;
    }
}

void SplashComponent::paint (juce::Graphics& g)
{
    // One raster pixel per device pixel: the context's scale already holds the display's
    // density and the root view's editor scale.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixelWidth = static_cast<int> (std::nearbyint (static_cast<float> (getWidth()) * pixelScale));
    const auto pixelHeight = static_cast<int> (std::nearbyint (static_cast<float> (getHeight()) * pixelScale));

    if (pixelWidth >= 1 && pixelHeight >= 1)
    {
        const bool sameScale = std::abs (pixelScale - cachedScale) < 0.001f;
        const bool sameSize = cachedArt.isValid() && cachedArt.getWidth() == pixelWidth && cachedArt.getHeight() == pixelHeight;
        if (! sameScale || ! sameSize)
            rasteriseArt (pixelScale, pixelWidth, pixelHeight);
    }

    if (! cachedArt.isValid())
    {
        g.fillAll (juce::Colour (0xFFFFFFFF));
        return;
    }

    // Uses the scale the raster was made at, which may differ from the current one within the
    // tolerance above.
    if (! g.isClipEmpty())
        g.drawImageTransformed (cachedArt, juce::AffineTransform::scale (1.0f / cachedScale));
}

void SplashComponent::rasteriseArt (float pixelScale, int pixelWidth, int pixelHeight)
{
    cachedScale = pixelScale;
    cachedArt = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, false, juce::NativeImageType());

    juce::Graphics raster (cachedArt);
    raster.addTransform (juce::AffineTransform::scale (pixelScale));
    // The image is created uncleared, so this fill has to cover every pixel before the art goes
    // on.
    raster.fillAll (juce::Colour (0xFFFFFFFF));
    if (art != nullptr)
        art->draw (raster, 1.0f, juce::AffineTransform::translation (artOffset));
}
