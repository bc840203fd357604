#pragma once

#include "support/EditorFixture.h"
#include "support/TestAccess.h"
#include "support/WidgetTestSupport.h"

// The editor painted without a window at the scale the test runs with (1.0 or 1.5), once the
// start-up splash is gone; points are given in editor coordinates at scale 1.
class EditorPictureFixture : public EditorFixture,
                             public testing::WithParamInterface<float>
{
protected:
    EditorPictureFixture()
    {
        folders.saveScaleText (juce::String (scale));
        TestAccess::sharedState (processor).isStartupPending.store (false);
    }

    void openInMode (int playbackMode)
    {
        TestAccess::sharedState (processor).playbackMode.store (playbackMode);
        openEditor();
        tick();
    }

    juce::Image paint()
    {
        tick();
        return widgetTesting::snapshot (*editor);
    }

    juce::Colour at (const juce::Image& picture, float x, float y) const
    {
        return picture.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
    }

    static bool isWhite (juce::Colour c) { return c.getRed() > 245 && c.getGreen() > 245 && c.getBlue() > 245; }
    static bool isGreen (juce::Colour c) { return c.getGreen() > c.getRed() + 20 && c.getGreen() > c.getBlue() + 20; }

    const float scale = GetParam();
};
