#pragma once

#include "sections/SectionArt.h"
#include "sections/ValueReadout.h"
#include "widgets/SvgButton.h"
#include "widgets/WrenSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Placing and polling the pieces every mode section has per value: a readout between a down and
// an up arrow, an invisible value button over the readout and a slider under it.

// The arrows sit 80 pixels either side of `centreX`, each centred there by its own width.
void placeArrowPair (SvgButton& down, SvgButton& up, int centreX, const SectionArrowArt&);

// The value button is centred in the readout's column (rounding ties to even), at the readout's top.
void placeValueButton (SvgButton&, ValueReadout::Column, float width, float height);

// Draws the image centred in the column starting at `columnLeft`, by its rounded width.
void drawImageCentredIn (juce::Graphics&, const juce::Drawable*, float columnLeft, float columnWidth, float y);

// The parameter's value in its own units, or `fallback` when the processor has no such parameter.
float parameterValueOr (const juce::AudioParameterFloat*, float fallback);

// One tick of a section's poll for one value: when `polled` differs from `last` (a NaN always
// does) it becomes `last`, the slider moves without notification and the readout's old and new
// areas are repainted. A host may put any value into a parameter; the slider (and its look's
// image caches) only ever sees finite ones, while the readout shows whatever it holds.
void followPolledValue (float polled, float& last, WrenSlider&, ReadoutArea&, const ValueReadout&, ValueReadout::Column, juce::Component& panel);

// The Simple and Stretch panels share one frame: two equal columns, each with a title, a
// readout between its arrows, a unit label and a slider. Art and sliders take the integer half
// of the width, readouts and value buttons the exact half.
struct HalfColumnParts
{
    SvgButton& downArrow;
    SvgButton& upArrow;
    SvgButton& valueButton;
    WrenSlider& slider;
    const juce::Drawable* title;
    const juce::Drawable* unitLabel;
};

struct HalfColumnMeasures
{
    float sliderWidth = 209.0f;
    float sliderY = 149.0f;
    float valueButtonWidth = 120.0f;
    float valueButtonHeight = 40.0f;
};

ValueReadout::Column halfColumn (int panelWidth, int index);
void layOutHalfColumns (int panelWidth, const SectionArrowArt&, const HalfColumnMeasures&, const HalfColumnParts& left, const HalfColumnParts& right);
void paintHalfColumnArt (juce::Graphics&, int panelWidth, const HalfColumnParts& left, const HalfColumnParts& right);
