// The main screen's Simple-mode controls as painted without a window, at the editor scales
// 1.0 and 1.5: the strip's colours, the sliders' thumbs and tracks, and the readouts' place.
#include "sections/MainControlSection.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "support/EditorPictureFixture.h"
#include "support/SectionTestSupport.h"

using namespace sectionTesting;

namespace
{
// Each test starts with an editor already in Simple mode, paints it into an image with paint() and
// reads pixels back. The same unscaled editor coordinates serve both scales, so a layout that is
// right only at 1.0 fails at 1.5.
class MainSectionPicture : public EditorPictureFixture
{
protected:
    MainSectionPicture() { openInMode (PlaybackMode::simple); }
};

// The sample points lie 3 pixels inside each button's left edge and at half its height: the
// LIMITER button starts at x 650 and spans y 47 to 65, which gives 653, 56.
TEST_P (MainSectionPicture, StripShowsTheModeAndTheTogglesAndTheHoveredButton)
{
    ASSERT_EQ (editor->getWidth(), juce::roundToInt (742 * scale));
    auto picture = paint();
    EXPECT_EQ (at (picture, 15, 56), MainControlSection::selectedColour) << "SIMPLE";
    EXPECT_EQ (at (picture, 82, 56), MainControlSection::idleColour) << "CHOP";
    EXPECT_EQ (at (picture, 149, 56), MainControlSection::idleColour) << "STRETCH";
    EXPECT_EQ (at (picture, 567, 56), MainControlSection::selectedColour) << "GAIN STAGE";
    EXPECT_EQ (at (picture, 653, 56), MainControlSection::selectedColour) << "LIMITER";

    auto& screen = root().getRealtimeScreen();
    child<MainControlButton> (screen, "chopModeButton").hoverCallback (true);
    EXPECT_EQ (at (paint(), 82, 56), MainControlSection::hoverColour);
    child<MainControlButton> (screen, "chopModeButton").hoverCallback (false);

    // The pointer stays over the button while the limiter is switched off, so the same pixel goes
    // from selected to hover, and to idle only once the pointer leaves. The flag is inverted: true
    // means off.
    child<MainControlButton> (screen, "limiterButton").hoverCallback (true);
    EXPECT_EQ (at (paint(), 653, 56), MainControlSection::selectedColour) << "an active toggle keeps its colour";
    TestAccess::sharedState (processor).disableLimiter.store (true);
    EXPECT_EQ (at (paint(), 653, 56), MainControlSection::hoverColour);
    child<MainControlButton> (screen, "limiterButton").hoverCallback (false);
    EXPECT_EQ (at (paint(), 653, 56), MainControlSection::idleColour);
}

// A slider 209 wide with a thumb of radius 8 leaves 193 of travel. Speed runs from 89 to 282 with
// zero at the right end, pitch from 460 to 653 with zero in the middle, at 556.5.
TEST_P (MainSectionPicture, ThumbsSitAtTheValuesAndTheTrackLightsFromZero)
{
    auto picture = paint();
    for (const float thumbX : { 282.0f, 556.5f })
    {
        EXPECT_TRUE (isWhite (at (picture, thumbX, 382))) << thumbX;
        EXPECT_TRUE (isWhite (at (picture, thumbX + 6, 382))) << "radius 8 at " << thumbX;
        EXPECT_FALSE (isWhite (at (picture, thumbX, 382 - 10))) << "nothing above the disc at " << thumbX;
    }
    for (const float x : { 95.0f, 150.0f, 250.0f, 470.0f, 520.0f, 600.0f, 645.0f })
        EXPECT_TRUE (isWhite (at (picture, x, 382))) << "a white track without green at " << x;

    // -6 is halfway along the speed range, so the thumb lands at 89 + 96.5 = 185.5.
    render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (-6.0f));
    picture = paint();
    EXPECT_TRUE (isWhite (at (picture, 185.5f, 382))) << "the thumb at -6";
    for (const float x : { 200.0f, 235.0f, 270.0f })
        EXPECT_TRUE (isGreen (at (picture, x, 382))) << "lit between the thumb and zero at " << x;
    EXPECT_TRUE (isWhite (at (picture, 120, 382))) << "plain below the thumb";
}

TEST_P (MainSectionPicture, ReadoutsStayInsideTheirColumnsAreas)
{
    render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (-12.0f));
    render::floatParameter (processor, HostParameter::pitch)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::pitch)->convertTo0to1 (-12.0f));
    const auto picture = paint();
    const auto readoutGrey = [] (juce::Colour c) { return c == juce::Colour (0xFFEDEDED); };

    for (const auto& [left, right] : { std::pair { 0, 371 }, std::pair { 371, 742 } })
    {
        const auto band = juce::Rectangle<int> (left, 290, right - left, 70) * scale;
        // The clipped image starts at its own 0, 0, so the band's position is added back to
        // compare in picture coordinates. The band ends at y 360, above the sliders' tops at 362.
        const auto glyphs = widgetTesting::extentOf (picture.getClippedImage (band), readoutGrey) + band.getPosition();
        ASSERT_FALSE (glyphs.isEmpty()) << left;
        // Converted to float before scaling so that no edge is rounded: at 1.5 the top lies at
        // 457.5.
        const auto allowed = juce::Rectangle<int> (left == 0 ? 122 : 492, 305, 128, 49).toFloat() * scale;
        EXPECT_TRUE (allowed.contains (glyphs.toFloat())) << glyphs.toString() << " in " << allowed.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, MainSectionPicture, testing::Values (1.0f, 1.5f));
} // namespace
