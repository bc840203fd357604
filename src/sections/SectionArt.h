#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Art the mode sections share: the value typeface, the arrow faces, and the rule by which a
// section measures and places its images.

// Sofia Sans Regular at height 14: the font of the sections' (invisible) button labels, and
// at a larger height of their readouts.
juce::Font makeSectionValueFont();

// An embedded SVG as a drawable; null if it cannot be read.
std::unique_ptr<juce::Drawable> loadSectionDrawable (const char* data, int size);

// The drawable's size under its own transform, rounded to whole pixels.
juce::Point<int> roundedSizeOf (const juce::Drawable&);

// Draws the drawable, if there is one, translated to (x, y) at full opacity.
void drawImageAt (juce::Graphics&, const juce::Drawable*, float x, float y);

// The white arrow faces and their hover copies, in which opaque white becomes the palette's
// light grey.
struct SectionArrowArt
{
    SectionArrowArt();

    std::unique_ptr<juce::Drawable> arrowLeftIcon;
    std::unique_ptr<juce::Drawable> arrowRightIcon;
    std::unique_ptr<juce::Drawable> arrowLeftHoverIcon;
    std::unique_ptr<juce::Drawable> arrowRightHoverIcon;
};
