#pragma once

#include "ads/AdComponent.h"

// The advertisement that the pictures and the banner's tests show: a line with a highlighted
// word, both link fields and a 200 x 150 picture in two colours (its top-left quarter marks the
// corner).
namespace adFixture
{
inline AdRecord record()
{
    AdRecord ad;
    ad.adPublicId = "fixture-ad";
    ad.adCopy = "Slow it down, way down";
    ad.adCopyHighlighted = "way";
    ad.linkUrl = "https://quennel-audio.example/offer";
    ad.linkButtonText = "Learn more";
    return ad;
}

inline const juce::Colour pictureColour { 0xff2f6fb5 };
inline const juce::Colour pictureCornerColour { 0xff1e9e5a };

inline juce::Image picture()
{
    juce::Image image (juce::Image::ARGB, 200, 150, false);
    image.clear (image.getBounds(), pictureColour);
    image.clear ({ 0, 0, 100, 75 }, pictureCornerColour);
    return image;
}

// Hands the banner the ad as its manager would once the picture request has finished.
inline void show (AdComponent& banner, const AdRecord& ad = record(), const juce::Image& image = picture())
{
    banner.adManager->record = ad;
    banner.adManager->adImage = image;
    banner.adManager->onAdReady();
}
} // namespace adFixture
