#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What every control panel makes of the embedded art and type: drawables from SVG resources,
// the hover copies of white icons, and the two Sofia Sans faces.
namespace sectionArt
{
// The drawable of an embedded SVG; null when the data cannot be read.
std::unique_ptr<juce::Drawable> loadDrawable (const void* data, int size);

// A copy of a white icon in which opaque white turns the palette's light grey: the face a
// hovered icon shows.
std::unique_ptr<juce::Drawable> makeHoverCopy (const juce::Drawable& whiteIcon);

juce::Font sofiaSansRegular (float height);
juce::Font sofiaSansLight (float height);
} // namespace sectionArt
