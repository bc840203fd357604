#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the items one picks among (mode strip, chop window selector, smoothing button):
// what is selected or on, what is idle or off, and an idle item under the mouse. A selected item
// keeps its colour under the mouse.
namespace SelectableColours
{
inline const juce::Colour selected { 0xFF71BE52 };
inline const juce::Colour idle { 0xFF074C19 };
inline const juce::Colour hovered { 0xFF16662B };
} // namespace SelectableColours
