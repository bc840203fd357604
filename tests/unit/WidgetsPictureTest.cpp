// The widgets picture in docs/screens documents each widget state: every cell must show the
// state its caption names.
#include "snapshot/WidgetsPage.h"

#include <gtest/gtest.h>

namespace
{
TEST (WidgetsPicture, EachToggleCellShowsTheStateItsCaptionNames)
{
    const juce::Colour expected[] { juce::Colour (0xFF2C5B0C), juce::Colour (0xFF3F6A16), juce::Colour (0xFF528436),
                                    juce::Colour (0xFF405337) };
    const char* names[] { "off", "hovered", "on", "disabled" };

    snapshot::WidgetsPage page;
    for (const float scale : { 1.0f, 1.5f })
    {
        const auto picture = page.createComponentSnapshot (page.getLocalBounds(), true, scale);
        const auto& toggles = page.toggleButtons();
        for (size_t i = 0; i < toggles.size(); ++i)
        {
            // The left edge halfway down is plain background, clear of icon, label and corners.
            const auto bounds = toggles[i]->getBounds();
            const auto at = juce::Point<float> ((float) bounds.getX() + 3.0f, (float) bounds.getCentreY()) * scale;
            EXPECT_EQ (picture.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y)), expected[i % 4])
                << names[i % 4] << " toggle " << i << " at " << scale << "x";
        }
    }
}
} // namespace
