#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The large two-decimal number a mode section shows for each of its values. The number's line
// box starts at y 96; horizontally the box of its visible glyphs (blanks left out) is centred in
// its column, so "-12.00" and "0.00" sit alike. Painting and repaint areas share one layout, so
// a repaint always covers what was drawn before and what will be drawn.
//
// To give a panel readouts: keep one ValueReadout (built from the panel's value font), a float
// and a ReadoutArea per value; paint with draw(); in the poll, when takePolledValue() reports a
// change, call area.moveTo (readout.areaOf (...), panel).
class ValueReadout
{
public:
    // A column of the panel, in panel coordinates: the text is centred on left + width / 2.
    struct Column
    {
        float left;
        float width;
    };

    // `valueFont` is used at height 41.
    explicit ValueReadout (const juce::Font& valueFont);

    void draw (juce::Graphics&, float value, Column) const;

    // The laid-out text's box rounded to whole pixels and grown by 4 on every side.
    juce::Rectangle<int> areaOf (float value, Column) const;

    static constexpr float lineTop = 96.0f;
    static constexpr float fontHeight = 41.0f;
    static inline const juce::Colour colour { 0xFFEDEDED };

private:
    juce::GlyphArrangement layOut (float value, Column, juce::Rectangle<float>& box) const;

    juce::Font font;
};

// Where a readout was last drawn. Moving it repaints the old and the new place together and
// nothing else.
struct ReadoutArea
{
    void moveTo (juce::Rectangle<int> newArea, juce::Component& owner);

    juce::Rectangle<int> area;
};

// Takes a freshly polled value into `last` when it differs (a NaN always differs) and says
// whether it did.
bool takePolledValue (float& last, float polled) noexcept;
