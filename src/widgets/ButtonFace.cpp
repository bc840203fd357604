/*
 * Builds a button's face as one composite drawable, stacked in drawing order: the fill at the
 * back, then the outline, then the icon. makeButtonFace measures everything in face units from the
 * top left corner, and makeRectangle and placeIcon supply the layers. The composite owns its
 * children and deletes them with itself, which is why each layer is released into it.
 */
#include "widgets/ButtonFace.h"

namespace
{
constexpr float faceHeight = 26.0f;
constexpr float faceCornerSize = 2.0f;

std::unique_ptr<juce::DrawableRectangle> makeRectangle (juce::Rectangle<float> area, float cornerSize,
                                                        juce::Colour fill, juce::Colour stroke, float strokeThickness)
{
    auto rectangle = std::make_unique<juce::DrawableRectangle>();
    rectangle->setRectangle (area);
    rectangle->setCornerSize ({ cornerSize, cornerSize });
    rectangle->setFill (fill);
    rectangle->setStrokeFill (stroke);
    rectangle->setStrokeType (juce::PathStrokeType (strokeThickness));
    return rectangle;
}

// Works on a copy, so the caller's icon keeps its transform and can serve several faces.
std::unique_ptr<juce::Drawable> placeIcon (const juce::Drawable& icon, float width, float iconReferenceY, float iconAlignY)
{
    auto copy = icon.createCopy();
    // The drawable bounds leave out the icon's own transform; applying it gives the size and y
    // position at which the icon would really appear.
    const auto box = copy->getDrawableBounds().transformedBy (copy->getTransform());
    // With box y 4, reference 10 and align 13 the top is 13 - (10 - 4) = 7, so the icon's y 10
    // lands on 13. Centred, a box 16 high starts at (26 - 16) / 2 = 5.
    const auto top = iconAlignY > 0.0f ? iconAlignY - (iconReferenceY - box.getY())
                                       : (faceHeight - box.getHeight()) / 2.0f;

    // The icon's own transform is replaced: it is drawn upright, scaled to fit the box that the
    // old transform gave it.
    if (box.getWidth() > 0.0f && box.getHeight() > 0.0f)
        copy->setTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                .getTransformToFit (copy->getDrawableBounds(),
                                                    { (width - box.getWidth()) / 2.0f, top, box.getWidth(), box.getHeight() }));
    return copy;
}
} // namespace

std::unique_ptr<juce::Drawable> makeButtonFace (juce::Colour fillColour,
                                                juce::Colour outlineColour,
                                                const juce::Drawable* icon,
                                                float width,
                                                float outlineThickness,
                                                float iconReferenceY,
                                                float iconAlignY)
{
    auto face = std::make_unique<juce::DrawableComposite>();
    const juce::Rectangle<float> area { 0.0f, 0.0f, width, faceHeight };

    face->addAndMakeVisible (makeRectangle (area, faceCornerSize, fillColour, juce::Colours::transparentBlack, 0.0f).release());

    // The stroke is centred on the outline, so an inset of half its thickness keeps it inside.
    if (outlineThickness > 0.0f)
    {
        const auto half = outlineThickness / 2.0f;
        // The corner shrinks with the inset so that the stroke's outer edge keeps the curve of the
        // fill: a stroke 2 thick runs on a rectangle inset by 1 with corner 1.
        face->addAndMakeVisible (makeRectangle (area.reduced (half), faceCornerSize - half,
                                                juce::Colours::transparentBlack, outlineColour, outlineThickness)
                                     .release());
    }

    if (icon != nullptr)
        face->addAndMakeVisible (placeIcon (*icon, width, iconReferenceY, iconAlignY).release());

    // Equal content area and bounding box map the layers one to one; differing ones would stretch
    // the face.
    face->setContentArea (area);
    face->setBoundingBox (area);
    return face;
}
