/*
 * Lays out a two-decimal number centred in its column, and tracks where it was last shown. draw
 * and areaOf both go through layOut, so the painted glyphs and the repaint area agree.
 */
#include "sections/ValueReadout.h"

#include "services/DecimalText.h"

ValueReadout::ValueReadout (const juce::Font& valueFont)
    : font (valueFont.withHeight (fontHeight))
{
}

juce::GlyphArrangement ValueReadout::layOut (float value, Column column, juce::Rectangle<float>& box) const
{
    juce::GlyphArrangement glyphs;
    // The y passed here is the baseline, hence the ascent added to the line's top.
    glyphs.addLineOfText (font, formatTwoDecimals (value), 0.0f, lineTop + font.getAscent());

    box = {};
    bool first = true;
    for (const auto& glyph : glyphs)
    {
        if (glyph.isWhitespace())
            continue;
        box = first ? glyph.getBounds() : box.getUnion (glyph.getBounds());
        first = false;
    }

    // With left 100, width 200 and a box at x 3 that is 80 wide, dx is 157: the box lands at 160
    // to 240, centred on 200.
    const float dx = (column.width - box.getWidth()) * 0.5f + column.left - box.getX();
    glyphs.moveRangeOfGlyphs (0, -1, dx, 0.0f);
    box.translate (dx, 0.0f);
    return glyphs;
}

void ValueReadout::draw (juce::Graphics& g, float value, Column column) const
{
    juce::Rectangle<float> box;
    const auto glyphs = layOut (value, column, box);
    g.setColour (colour);
    g.setFont (font);
    glyphs.draw (g);
}

juce::Rectangle<int> ValueReadout::areaOf (float value, Column column) const
{
    juce::Rectangle<float> box;
    layOut (value, column, box);
    const juce::Rectangle<int> rounded { juce::roundToInt (box.getX()), juce::roundToInt (box.getY()),
                                         juce::roundToInt (box.getWidth()), juce::roundToInt (box.getHeight()) };
    return rounded.expanded (4);
}

void ReadoutArea::moveTo (juce::Rectangle<int> newArea, juce::Component& owner)
{
    // An empty area stands for nothing drawn, so the other one is used alone.
    const auto dirty = area.isEmpty() ? newArea : (newArea.isEmpty() ? area : area.getUnion (newArea));
    const auto clipped = dirty.getIntersection (owner.getLocalBounds());
    if (! clipped.isEmpty())
        owner.repaint (clipped);
    area = newArea;
}

bool takePolledValue (float& last, float polled) noexcept
{
    // 0 and -0 compare equal, so a change between them triggers no repaint.
    if (polled == last)
        return false;
    last = polled;
    return true;
}
