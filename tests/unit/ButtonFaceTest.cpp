/*
 * Checks the drawable that makeButtonFace builds for a button, and that an SvgButton takes its
 * size and look from it. The face stacks its children in drawing order: the rounded fill first,
 * then an outline if its thickness is above 0, then an icon if one is passed. The helpers rely on
 * that order to pick a child and measure it in the face's coordinates.
 */
#include "widgets/ButtonFace.h"
#include "widgets/SvgButton.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour fill { 0xFF123456 };
const juce::Colour outline { 0xFFABCDEF };

const juce::DrawableRectangle& rectangleChild (const juce::Drawable& face, int index)
{
    auto* rectangle = dynamic_cast<const juce::DrawableRectangle*> (face.getChildComponent (index));
    EXPECT_NE (rectangle, nullptr);
    return *rectangle;
}

std::unique_ptr<juce::DrawableRectangle> icon20x10()
{
    // Drawn at twice its final size, so a face that ignored the icon's own transform would place
    // it wrongly.
    auto icon = widgetTesting::rectangleDrawable (40.0f, 20.0f, juce::Colours::white);
    icon->setTransform (juce::AffineTransform::scale (0.5f)); // 20 x 10 once transformed
    return icon;
}

juce::Rectangle<float> iconBox (const juce::Drawable& face)
{
    // The icon is the last child, whether or not there is an outline below it.
    auto* icon = dynamic_cast<const juce::Drawable*> (face.getChildComponent (face.getNumChildComponents() - 1));
    // getDrawableBounds is in the icon's own coordinates; its transform carries them to where it
    // lies on the face.
    return icon->getDrawableBounds().transformedBy (icon->getTransform());
}

void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-4f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-4f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-4f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-4f);
}
} // namespace

TEST (ButtonFace, WithoutOutlineIsOneRoundedFill)
{
    // Only the width is passed in; the height of 26 and the corner size of 2 come from
    // makeButtonFace itself.
    const auto face = makeButtonFace (fill, outline, nullptr, 211.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ (face->getNumChildComponents(), 1);
    const auto& rectangle = rectangleChild (*face, 0);
    EXPECT_EQ (rectangle.getRectangle().getBoundingBox(), juce::Rectangle<float> (0.0f, 0.0f, 211.0f, 26.0f));
    EXPECT_EQ (rectangle.getCornerSize(), juce::Point<float> (2.0f, 2.0f));
    EXPECT_EQ (rectangle.getFill().colour, fill);
    EXPECT_EQ (face->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 211.0f, 26.0f));
    EXPECT_TRUE (face->getTransform().isIdentity());
}

TEST (ButtonFace, OutlineLiesInsideTheEdgeWithSmallerCorners)
{
    struct Case
    {
        float thickness;
        juce::Rectangle<float> rectangle;
        float corner;
    };

    // The rectangle is inset by half the thickness and the corner shrinks by as much: thickness 1
    // gives 211 - 1 = 210 by 25 with corner 2 - 0.5 = 1.5, and thickness 4 gives 207 by 22 with
    // corner 2 - 2 = 0.
    for (const auto& c : { Case { 1.0f, { 0.5f, 0.5f, 210.0f, 25.0f }, 1.5f }, Case { 4.0f, { 2.0f, 2.0f, 207.0f, 22.0f }, 0.0f } })
    {
        const auto face = makeButtonFace (fill, outline, nullptr, 211.0f, c.thickness, 0.0f, 0.0f);
        ASSERT_EQ (face->getNumChildComponents(), 2);
        const auto& rectangle = rectangleChild (*face, 1);
        EXPECT_EQ (rectangle.getRectangle().getBoundingBox(), c.rectangle) << c.thickness;
        EXPECT_EQ (rectangle.getCornerSize(), juce::Point<float> (c.corner, c.corner)) << c.thickness;
        // A transparent inside lets the fill below show through the outline's rectangle.
        EXPECT_EQ (rectangle.getFill().colour.getAlpha(), 0);
        EXPECT_EQ (rectangle.getStrokeFill().colour, outline);
        EXPECT_EQ (rectangle.getStrokeType().getStrokeThickness(), c.thickness);
        // The stroke reaches half its thickness outwards from the inset rectangle, which brings
        // the bounds back to the full 211 by 26.
        expectNear (face->getDrawableBounds(), { 0.0f, 0.0f, 211.0f, 26.0f });
    }
}

TEST (ButtonFace, IconIsCentredOrAlignedByItsReferenceY)
{
    const auto icon = icon20x10();

    const auto centred = makeButtonFace (fill, outline, icon.get(), 127.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ (centred->getNumChildComponents(), 2);
    // (127 - 20) / 2 = 53.5 across and (26 - 10) / 2 = 8 down.
    expectNear (iconBox (*centred), { 53.5f, 8.0f, 20.0f, 10.0f });

    const auto aligned = makeButtonFace (fill, outline, icon.get(), 127.0f, 0.0f, 7.0f, 17.0f);
    // The last two arguments now set the height: 17 - 7 = 10. Across, the icon stays centred.
    expectNear (iconBox (*aligned), { 53.5f, 10.0f, 20.0f, 10.0f });
}

TEST (ButtonFace, AnIconButtonOnTheFaceTakesItsSize)
{
    const auto face = makeButtonFace (fill, outline, nullptr, 211.0f, 1.0f, 0.0f, 0.0f);
    SvgButton button ("ok", "Ok", *face, juce::Font (14.0f), juce::Colours::white, 14.0f, 0.0f, 0.0f, 0.0f, false, {});
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 211, 26));

    button.highQuality = false;
    const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    // Halfway down the left edge, clear of the rounded corners, the first pixel lies in the
    // outline of thickness 1.
    EXPECT_EQ (image.getPixelAt (0, 13), outline);
    EXPECT_EQ (image.getPixelAt (20, 5), fill);
}
