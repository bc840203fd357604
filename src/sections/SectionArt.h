#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What every control panel makes of the embedded art and type: drawables from SVG resources,
// the hover copies of white icons, the two Sofia Sans faces, and the rule by which a panel
// measures and places its images.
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

// Sofia Sans Regular at height 14: the font of the sections' (invisible) button labels, and
// at a larger height of their readouts.
juce::Font makeSectionValueFont();

// The drawable's size under its own transform, rounded to whole pixels.
juce::Point<int> roundedSizeOf (const juce::Drawable&);

// Draws the drawable, if there is one, translated to (x, y) at full opacity.
void drawImageAt (juce::Graphics&, const juce::Drawable*, float x, float y);

// The white arrow faces and their hover copies.
struct SectionArrowArt
{
    SectionArrowArt();

    std::unique_ptr<juce::Drawable> arrowLeftIcon;
    std::unique_ptr<juce::Drawable> arrowRightIcon;
    std::unique_ptr<juce::Drawable> arrowLeftHoverIcon;
    std::unique_ptr<juce::Drawable> arrowRightHoverIcon;
};
