#include "infobar/LiveLagText.h"

int liveLagHundredths (bool isPlaying, float secondsBehindLive) noexcept
{
    if (! isPlaying)
        return 0;

    const auto hundredths = secondsBehindLive * 100.0f;
    if (! (hundredths > 0.0f)) // negative, zero or NaN
        return 0;

    // Far beyond any real backlog, but kept inside the int range so that rounding cannot wrap.
    constexpr float largest = 2.0e9f;
    return juce::roundToInt (std::min (hundredths, largest));
}

juce::String liveLagText (int hundredths)
{
    if (hundredths <= 0)
        return "Live";

    const auto minutes = hundredths / 6000;
    const auto seconds = (hundredths % 6000) / 100;
    const auto fraction = hundredths % 100;
    const auto secondsPart = juce::String (seconds) + "." + juce::String (fraction).paddedLeft ('0', 2) + " seconds";

    if (minutes == 0)
        return secondsPart + " behind";
    return juce::String (minutes) + (minutes == 1 ? " minute " : " minutes ") + secondsPart + " behind";
}
