#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's own colours, shared by several views. JUCE's named colours stay available beside
// them; these are not derived from those.

// The two glow colours of the pitch and speed slider tracks, from the deep to the pale end.
inline const juce::Colour paletteGreen { 0xFF7BEB4F };
inline const juce::Colour paletteLightGreen { 0xFFCAF9A7 };

// Face of the ad banner's link button.
inline const juce::Colour paletteAmber { 0xFFF2B708 };

// Replaces white in the icons' hover copies, so a hovered icon dims slightly.
inline const juce::Colour paletteLightGrey { 0xFFC9C9CA };
