#pragma once

#include "sections/ValueColumn.h"

// Placing the pieces every mode section has per value (a ValueColumn): a readout between a down
// and an up arrow, an invisible value button over the readout and a slider under it.

// The arrows sit 80 pixels either side of `centreX`, each centred there by its own width.
void placeArrowPair (SvgButton& down, SvgButton& up, int centreX, const SectionArrowArt&);

// The value button is centred in the readout's column (rounding ties to even), at the readout's top.
void placeValueButton (SvgButton&, ValueReadout::Column, float width, float height);

// Draws the image centred in the column starting at `columnLeft`, by its rounded width.
void drawImageCentredIn (juce::Graphics&, const juce::Drawable*, float columnLeft, float columnWidth, float y);
