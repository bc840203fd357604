/*
 * Draws sliders into images through their look and checks both the pixels and the state of the
 * look's two track caches. Drawing is what fills a cache, so each test sets the slider up, takes a
 * snapshot and only then inspects it. Slot 0 serves a thumb left of the zero point and slot 1 a
 * thumb right of it; the zero point is the double-click return value, or the minimum when there is
 * none. Whether a cached image was reused is told by comparing the address of its pixel data
 * before and after another snapshot.
 */
#include "widgets/SliderLooks.h"
#include "widgets/WrenSlider.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

using widgetTesting::snapshot;

namespace
{
// The look is declared before the slider, and so outlives it, because the slider keeps only a
// pointer to it.
template <typename Look>
struct LookedSlider
{
    Look look;
    WrenSlider slider;

    LookedSlider (double minimum, double maximum, double value, bool returnsToZero = true)
    {
        // The range comes before the value, which setValue clamps: against JUCE's default range of
        // 0 to 10, a value of -6 would end up as 0.
        slider.setRange (minimum, maximum, 0.01);
        slider.setLookAndFeel (&look);
        if (returnsToZero)
            slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
        slider.setValue (value, juce::dontSendNotification);
        // With 8 pixels kept free at each end, a width of 209 leaves a track of 193 pixels from x
        // = 8 to x = 201, whose middle is at 104.5. The pixel positions in the tests rest on this.
        slider.setSize (209, 40);
    }

    ~LookedSlider() { slider.setLookAndFeel (nullptr); }

    // Null until the side has been drawn with a lit span. Copies of a JUCE image share their pixel
    // data, so an equal address means the same image and not one of equal content.
    const void* fillData (int side) const
    {
        const auto& image = look.softTrackCaches[(size_t) side].fillImage;
        return image.isValid() ? image.getPixelData() : nullptr;
    }
};

// Alpha has to match exactly, while each colour channel may differ by the tolerance: with 3, an
// expected red of 9D accepts 9A to A0.
void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* where)
{
    EXPECT_EQ (actual.getAlpha(), expected.getAlpha()) << where;
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where << " " << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where << " " << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where << " " << actual.toDisplayString (true);
}
} // namespace

TEST (SliderLooks, SpeedSliderLightsTheTrackFromTheThumbToItsRightEnd)
{
    // The value -6 is halfway along the range, which puts the thumb at x = 104.5 and the zero
    // point at the track's right end.
    LookedSlider<SpeedSliderCLAF> s (-12.0, 0.0, -6.0);
    const auto image = snapshot (s.slider);

    expectColourNear (image.getPixelAt (169, 20), juce::Colour (0xFF9DF175), 3, "deep in the lit span");
    expectColourNear (image.getPixelAt (119, 20), juce::Colour (0xFFBCF796), 3, "near the thumb");
    EXPECT_EQ (image.getPixelAt (50, 20), juce::Colour (0xFFFFFFFF)) << "the plain piece left of the thumb";
    EXPECT_EQ (image.getPixelAt (104, 20), juce::Colour (0xFFFFFFFF)) << "the thumb";
    EXPECT_EQ (image.getPixelAt (169, 5).getAlpha(), 0) << "far above the track";
    EXPECT_EQ (image.getPixelAt (200, 16).getAlpha(), 0) << "no glow at the zero point";

    // The same spot as the first check, in scaled pixels: 169 * 1.5 = 253.5 and 20 * 1.5 = 30.
    expectColourNear (snapshot (s.slider, 1.5f).getPixelAt (253, 30), juce::Colour (0xFF9EF176), 3, "at 1.5");
}

TEST (SliderLooks, PitchSliderLightsFromTheCentre)
{
    LookedSlider<PitchSliderCLAF> s (-12.0, 12.0, 5.0);
    // Zero is at x = 104.5 and the value 5 at 8 + 193 * 17 / 24, about 144.7, so x = 128 is inside
    // the lit span.
    expectColourNear (snapshot (s.slider).getPixelAt (128, 20), juce::Colour (0xFFA8F381), 3, "right of centre");
}

TEST (SliderLooks, AThumbAtTheZeroPointDrawsOnePlainTrackAndTouchesNoCache)
{
    LookedSlider<SpeedSliderCLAF> s (-12.0, 0.0, 0.0);
    const auto image = snapshot (s.slider);
    EXPECT_EQ (image.getPixelAt (100, 20), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (image.getPixelAt (100, 15).getAlpha(), 0);
    for (const auto& cache : s.look.softTrackCaches)
    {
        EXPECT_FALSE (cache.fillImage.isValid());
        EXPECT_FALSE (cache.glowImage.isValid());
        // A scale still at zero shows that the cache was not even prepared, beyond having no
        // images.
        EXPECT_EQ (cache.pixelScale, 0.0f);
    }
}

TEST (SliderLooks, MovingTheThumbOnOneSideKeepsTheImages)
{
    LookedSlider<SpeedSliderCLAF> s (-12.0, 0.0, -6.0);
    snapshot (s.slider);
    const auto* built = s.fillData (0);
    ASSERT_NE (built, nullptr);

    // These values move the thumb from the middle to about x = 153 and x = 56. The lit length
    // changes each time but the image does not, so it must not depend on the thumb's position.
    for (const auto value : { -3.0, -9.0 })
    {
        s.slider.setValue (value, juce::dontSendNotification);
        snapshot (s.slider);
        EXPECT_EQ (s.fillData (0), built) << value;
    }
    EXPECT_EQ (s.fillData (1), nullptr) << "the speed slider's thumb never lies right of its zero point";
}

TEST (SliderLooks, CrossingTheZeroPointBuildsEachSideOnce)
{
    LookedSlider<PitchSliderCLAF> s (-12.0, 12.0, -4.0);
    snapshot (s.slider);
    s.slider.setValue (4.0, juce::dontSendNotification);
    snapshot (s.slider);
    const auto* left = s.fillData (0);
    const auto* right = s.fillData (1);
    ASSERT_NE (left, nullptr);
    ASSERT_NE (right, nullptr);

    // The values alternate between the sides, so a single shared slot would be rebuilt at every
    // step.
    for (const auto value : { -7.0, 6.0, -1.0, 11.0 })
    {
        s.slider.setValue (value, juce::dontSendNotification);
        snapshot (s.slider);
    }
    EXPECT_EQ (s.fillData (0), left);
    EXPECT_EQ (s.fillData (1), right);
}

TEST (SliderLooks, AnotherPixelScaleOrSizeRebuilds)
{
    LookedSlider<PitchSliderCLAF> s (-12.0, 12.0, 5.0);
    snapshot (s.slider);
    const auto* atOne = s.fillData (1);

    snapshot (s.slider, 1.5f);
    EXPECT_NE (s.fillData (1), atOne);
    EXPECT_NEAR (s.look.softTrackCaches[1].pixelScale, 1.5f, 0.01f);
    const auto* atOneAndAHalf = s.fillData (1);

    // The scale stays at 1.5 here, so the size alone has to cause this rebuild.
    s.slider.setSize (150, 40);
    snapshot (s.slider, 1.5f);
    EXPECT_NE (s.fillData (1), atOneAndAHalf);
    EXPECT_EQ (s.look.softTrackCaches[1].trackArea.getWidth(), (float) s.slider.getWidth() - 16.0f);
}

TEST (SliderLooks, WithoutDoubleClickReturnTheZeroPointIsTheMinimum)
{
    // The thumb is again in the middle, but the zero point is now at the left end, so the lit span
    // runs from x = 8 to x = 104.5 and uses the right-hand slot.
    LookedSlider<SpeedSliderCLAF> s (0.5, 1.0, 0.75, false);
    const auto image = snapshot (s.slider);

    const auto& cache = s.look.softTrackCaches[1];
    ASSERT_TRUE (cache.fillImage.isValid());
    EXPECT_FALSE (s.look.softTrackCaches[0].fillImage.isValid());
    EXPECT_EQ (cache.zeroX, cache.trackArea.getX());
    // The cached span reaches the end of the track although the thumb stops halfway, which is what
    // lets later thumb positions reuse it.
    EXPECT_EQ (cache.endX, cache.trackArea.getRight());
    EXPECT_NE (image.getPixelAt (60, 20), juce::Colour (0xFFFFFFFF)) << "lit between the minimum and the thumb";
    EXPECT_EQ (image.getPixelAt (170, 20), juce::Colour (0xFFFFFFFF)) << "plain beyond the thumb";
}

TEST (SliderLooks, ThumbRadiusAndColours)
{
    SpeedSliderCLAF look;
    WrenSlider slider;
    EXPECT_EQ (look.getSliderThumbRadius (slider), 8);
    EXPECT_EQ (look.findColour (juce::Slider::trackColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (look.findColour (juce::Slider::thumbColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (look.findColour (juce::Slider::backgroundColourId), juce::Colour (0xFFFFFFFF));
    // The lit pixels sampled in the tests above lie between these two colours in every channel,
    // nearer to the second by the thumb and nearer to the first deep in the span.
    EXPECT_EQ (look.glowColours[0], juce::Colour (0xFF7BEB4F));
    EXPECT_EQ (look.glowColours[1], juce::Colour (0xFFCAF9A7));
}
