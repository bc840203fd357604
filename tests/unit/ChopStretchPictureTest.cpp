// The Chop- and Stretch-mode panels as painted in the editor without a window, at the editor
// scales 1.0 and 1.5: the selector's wedges and pivot, the smoothing disc, thumbs and readouts.
#include "sections/ChopSection.h"
#include "render/HostParameterAccess.h"
#include "sections/SelectableColours.h"
#include "support/EditorPictureFixture.h"
#include "support/SectionTestSupport.h"

using namespace sectionTesting;

namespace
{
// Test coordinates are editor units at scale 1.0, so one table of points serves both scales.
class ChopStretchPicture : public EditorPictureFixture
{
protected:
    // The horizontal centre of the readout glyphs within the editor band [left, right).
    float readoutCentre (const juce::Image& picture, int left, int right) const
    {
        // Scaling turns the band into picture pixels. The readouts are looked for only between y =
        // 300 and y = 355, above the thumbs probed at y = 382.
        const auto band = juce::Rectangle<int> (left, 300, right - left, 55) * scale;
        // The match is on the exact colour, so blended edge pixels of the glyphs don't count. That
        // is one reason the callers allow a unit of tolerance.
        const auto glyphs = widgetTesting::extentOf (picture.getClippedImage (band), [] (juce::Colour c) { return c == juce::Colour (0xFFEDEDED); });
        // The clipped image starts at x = 0, so the band's left edge is added back before
        // returning to editor units. At scale 1.5 a band from 494 starts at pixel 741; glyphs
        // centred 186.5 pixels into it give 927.5 / 1.5 = 618.33.
        return (static_cast<float> (band.getX()) + glyphs.toFloat().getCentreX()) / scale;
    }
};

TEST_P (ChopStretchPicture, ChopModeShowsTheCurrentWindowTheSmoothingAndTheReadouts)
{
    openInMode (PlaybackMode::chop);
    // Every point below assumes this width, so a mismatch ends the test here.
    ASSERT_EQ (editor->getWidth(), juce::roundToInt (742 * scale));
    auto picture = paint();

    EXPECT_EQ (at (picture, 144, 362), SelectableColours::selected) << "inside \"1 Bar\"";
    for (const auto& [x, y] : { std::pair { 90.0f, 375.0f }, { 103.0f, 362.0f }, { 123.0f, 357.0f }, { 157.0f, 375.0f } })
        EXPECT_EQ (at (picture, x, y), SelectableColours::idle) << x << ", " << y;
    EXPECT_EQ (at (picture, 123, 383), juce::Colour (0xFFEDEDED)) << "the pivot";
    EXPECT_EQ (at (picture, 205, 324), SelectableColours::selected) << "left half of the disc lit";
    EXPECT_NE (at (picture, 213, 324), SelectableColours::selected) << "right half dark";

    // The expected centres are those of the second and third of three equal columns: 742 * 3/6 =
    // 371 and 742 * 5/6 = 618.33.
    EXPECT_NEAR (readoutCentre (picture, 247, 494), 371.0f, 1.0f);
    EXPECT_NEAR (readoutCentre (picture, 494, 742), 618.33f, 1.0f);
    for (const float thumbX : { 467.0f, 618.5f })
    {
        EXPECT_TRUE (isWhite (at (picture, thumbX, 382))) << thumbX;
        EXPECT_FALSE (isWhite (at (picture, thumbX, 372))) << "nothing above the disc at " << thumbX;
    }
    auto& screen = root().getRealtimeScreen();
    // isVisible() reports only a component's own flag, and hiding a panel leaves its children's
    // flags set, so the parent is asked.
    EXPECT_FALSE (slider (screen, "speedSlider").getParentComponent()->isVisible()) << "the Simple panel is hidden";
    EXPECT_FALSE (slider (screen, "stretchSlider").getParentComponent()->isVisible());
    EXPECT_FALSE (child<juce::Component> (screen, "liveLagReadout").isVisible());

    auto& selector = child<ChopWindowOvalSelector> (screen, "chopWindowSelector");
    // The event is in the selector's own coordinates and is delivered by a direct call, as there
    // is no window to route it. The hover shows only in a picture painted afterwards.
    selector.mouseMove (widgetTesting::at (selector, { 41.24f, 59.82f }, {}));
    EXPECT_EQ (at (paint(), 90, 375), SelectableColours::hovered) << "pointer over \"1/8\"";
}

TEST_P (ChopStretchPicture, StretchModeShowsNormalSpeedWithAnUnlitTrack)
{
    openInMode (PlaybackMode::stretch);
    const auto picture = paint();
    EXPECT_NEAR (readoutCentre (picture, 0, 371), 185.5f, 1.0f) << "\"1.00\"";
    EXPECT_TRUE (isWhite (at (picture, 282, 382))) << "the thumb at 1.0";
    for (const float x : { 95.0f, 150.0f, 250.0f, 270.0f })
        EXPECT_FALSE (isGreen (at (picture, x, 382))) << "no lit track at " << x;

    // The host-facing setter takes a normalised value from 0 to 1, so 0.75 has to be converted
    // first.
    render::floatParameter (processor, HostParameter::stretch)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::stretch)->convertTo0to1 (0.75f));
    const auto slowed = paint();
    // The thumb moves from 282 to 185.5 for a quarter less, and the probe at 240 falls between the
    // two.
    EXPECT_TRUE (isWhite (at (slowed, 185.5f, 382))) << "the thumb at 0.75";
    EXPECT_TRUE (isGreen (at (slowed, 240, 382))) << "lit between the thumb and 1.0";
}

INSTANTIATE_TEST_SUITE_P (Scales, ChopStretchPicture, testing::Values (1.0f, 1.5f));
} // namespace
