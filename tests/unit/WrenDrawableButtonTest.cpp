/*
 * Checks the look and the click rules of a toggle button by painting it into images and sampling
 * or measuring the pixels. makeButton() builds one with optional caption, label and icon;
 * backgroundAt33() reads the state colour, and extentOf() with isLight() finds where an icon or
 * text landed. The on, disabled and hover states are set from outside, and the button repaints to
 * match without changing them itself.
 */
#include "widgets/WrenDrawableButton.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

using widgetTesting::extentOf;
using widgetTesting::rectangleDrawable;
using widgetTesting::snapshot;

namespace
{
std::unique_ptr<WrenDrawableButton> makeButton (juce::String caption = {}, juce::String label = {},
                                                std::unique_ptr<juce::Drawable> icon = {}, float iconTop = 0.0f)
{
    return std::make_unique<WrenDrawableButton> ("toggle", caption, juce::Font (14.0f), [] {}, label, iconTop,
                                                 juce::Font (14.0f), std::move (icon));
}

juce::Colour backgroundAt33 (WrenDrawableButton& button, bool highlighted)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    // Painted directly so that hover can be passed as an argument without a mouse. The pixel at
    // (3, 3) is plain background in a button that has no icon or text.
    button.paintButton (g, highlighted, false);
    return image.getPixelAt (3, 3);
}


bool isLight (juce::Colour c)
{
    // The threshold lies above the brightest channel of the state colours, 0x84 or 132, so
    // backgrounds never count. The disabled grey 0x8E is 142 and still counts as light.
    return c.getRed() > 140 && c.getGreen() > 140 && c.getBlue() > 140;
}
} // namespace

TEST (WrenDrawableButton, StartsOffEnabledAt46By28)
{
    const auto button = makeButton();
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (0, 10, 46, 28));
    EXPECT_FALSE (button->isOn);
    EXPECT_FALSE (button->isDisabled);
    EXPECT_FALSE (button->isBusy);
    EXPECT_TRUE (button->isEnabled());
    EXPECT_TRUE (button->handCursor);
    EXPECT_TRUE (button->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_FALSE (button->spinner.isVisible());
    // Centred in the button: (46 - 14) / 2 is 16 and (28 - 14) / 2 is 7.
    EXPECT_EQ (button->spinner.getBounds(), juce::Rectangle<int> (16, 7, 14, 14));
}

TEST (WrenDrawableButton, StateColoursOnWinsOverHoverAndDisabledOverOn)
{
    struct Case
    {
        const char* name;
        bool on;
        bool disabled;
        bool highlighted;
        juce::uint32 colour;
    };

    for (const auto& c : { Case { "off", false, false, false, 0xFF2C5B0C },
                           Case { "hovered", false, false, true, 0xFF3F6A16 },
                           Case { "on", true, false, false, 0xFF528436 },
                           Case { "on and hovered", true, false, true, 0xFF528436 },
                           Case { "disabled", false, true, false, 0xFF405337 },
                           Case { "disabled and on", true, true, true, 0xFF405337 } })
    {
        const auto button = makeButton();
        button->setOn (c.on);
        button->setDisabled (c.disabled);
        EXPECT_EQ (backgroundAt33 (*button, c.highlighted), juce::Colour (c.colour)) << c.name;
    }
}

TEST (WrenDrawableButton, IconIsCentredAtItsTopAndGreyWhenDisabled)
{
    struct Case
    {
        float width;
        juce::Rectangle<int> area;
    };

    // An icon 20 wide starts at (46 - 20) / 2 = 13. At 21 wide the result is 12.5, which is cut to
    // 12 so that the icon stays on whole pixels.
    for (const auto& c : { Case { 20.0f, { 13, 4, 20, 12 } }, Case { 21.0f, { 12, 4, 21, 12 } } })
    {
        // The label is set on purpose: with an icon present it must stay out of the image, or its
        // light pixels could widen the measured area.
        const auto button = makeButton ({}, "label never drawn", rectangleDrawable (c.width, 12.0f, juce::Colours::white), 4.0f);
        const auto image = snapshot (*button);
        EXPECT_EQ (extentOf (image, isLight), c.area) << c.width;
        EXPECT_EQ (image.getPixelAt (c.area.getCentreX(), 8), juce::Colours::white);

        button->setDisabled (true);
        EXPECT_EQ (snapshot (*button).getPixelAt (c.area.getCentreX(), 8), juce::Colour (0xFF8E8E8E));
    }
}

TEST (WrenDrawableButton, LabelInTheUpperBandAndCaptionAtTheBottom)
{
    const auto labelled = makeButton ({}, "33");
    const auto label = extentOf (snapshot (*labelled), isLight);
    // Checked first, because text that was never drawn would say nothing about its band. The band
    // leaves room for glyph shapes that differ between fonts.
    ASSERT_FALSE (label.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (0, 3, 46, 11).contains (label)) << label.toString();

    const auto captioned = makeButton ("Reverb");
    const auto caption = extentOf (snapshot (*captioned), isLight);
    ASSERT_FALSE (caption.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (0, 15, 46, 11).contains (caption)) << caption.toString();

    captioned->setDisabled (true);
    const auto image = snapshot (*captioned);
    // Enabled text has red above 150, while the disabled grey of 142 stays below, so no pixel may
    // match.
    EXPECT_TRUE (extentOf (image, [] (juce::Colour c) { return c.getRed() > 150; }).isEmpty()) << "grey when disabled";
}

TEST (WrenDrawableButton, SettersWithTheCurrentValueRebuildNothing)
{
    const auto button = makeButton ("Reverb");
    // The address of the background drawable serves as the sign of a rebuild: it must survive
    // calls that change nothing.
    const auto* background = button->background.get();

    button->setOn (false);
    button->setCaption ("Reverb");
    EXPECT_EQ (button->background.get(), background);

    button->setOn (true);
    EXPECT_NE (button->background.get(), background);
    EXPECT_TRUE (button->isOn);

    button->setCaption ("Off");
    EXPECT_EQ (button->caption, "Off");
}

TEST (WrenDrawableButton, ADisabledButtonTakesNoClick)
{
    const auto button = makeButton();
    int clicks = 0;
    button->clickCallback = [&clicks] { ++clicks; };
    button->setDisabled (true);
    EXPECT_FALSE (button->isEnabled());
    EXPECT_TRUE (button->getMouseCursor() == juce::MouseCursor::NormalCursor);
    // Called directly, past the framework's own handling of disabled components, so the button
    // itself has to hold back the callback.
    button->clicked();
    EXPECT_EQ (clicks, 0);

    button->setDisabled (false);
    button->clicked();
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (button->isOn) << "the owner decides the state, the button never toggles";
}
