#pragma once

#include <juce_core/juce_core.h>

// How far the output lags the live input, in whole hundredths of a second: 0 while the
// transport is stopped, for a lag below half a hundredth, and for a negative or unreadable lag.
int liveLagHundredths (bool isPlaying, float secondsBehindLive) noexcept;

// "Live" for 0, otherwise e.g. "0.25 seconds behind", "1 minute 1.50 seconds behind" or
// "75 minutes 0.00 seconds behind". Seconds stay plural throughout, and there is no unit above
// minutes.
juce::String liveLagText (int hundredths);
