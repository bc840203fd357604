/*
 * Exercises two look-and-feel classes and a spacer component, partly by asking for fonts, colours
 * and sizes and partly by painting into an image. The painting tests render with snapshot and pass
 * the image to extentOf with a colour predicate, so an empty rectangle means that no pixel
 * matched. Each test builds its own look, so nothing carries over between them.
 */
#include "widgets/DialogLooks.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

using widgetTesting::extentOf;
using widgetTesting::snapshot;

TEST (DialogLook, FontsAndColours)
{
    JuceDialogCustomLookAndFeel look;
    // The getters are asked twice because one that altered the stored fonts could answer
    // differently the second time. The two fields must still read 14 afterwards, although the
    // getters gave 20 and 16.
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_EQ (look.getAlertWindowTitleFont().getHeight(), 20.0f);
        EXPECT_EQ (look.getAlertWindowMessageFont().getHeight(), 16.0f);
    }
    EXPECT_EQ (look.titleFont.getHeight(), 14.0f);
    EXPECT_EQ (look.messageFont.getHeight(), 14.0f);
    EXPECT_FALSE (look.getAlertWindowTitleFont().isBold());
    EXPECT_EQ (look.getAlertWindowButtonHeight(), 40);

    EXPECT_EQ (look.findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (look.findColour (juce::AlertWindow::textColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (look.findColour (juce::AlertWindow::outlineColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (look.findColour (juce::TextButton::textColourOnId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (look.findColour (juce::TextButton::textColourOffId), juce::Colour (0xFFFFFFFF));
}

TEST (DialogLook, SpacerDrawsNothing)
{
    JuceDialogCustomLookAndFeelWhiteSpacerComponent spacer;
    spacer.setSize (5, 5);
    EXPECT_TRUE (extentOf (snapshot (spacer), [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());
}

TEST (TextboxLook, LabelTextIsBlackAndInsetByThePadding)
{
    struct Case
    {
        int width;
        int height;
        juce::Rectangle<int> area;
    };

    // Padding of 5 on each side turns 100 by 20 into 90 by 10 at (5, 5). At 8 by 8 the two
    // paddings need 10, more than the side has, so no area is left and nothing may be painted.
    for (const auto& c : { Case { 100, 20, { 5, 5, 90, 10 } }, Case { 8, 8, {} } })
    {
        TextInputLookAndFeelTextbox look;
        juce::Label label ("box", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        // Red makes the label's own colour detectable: the check below looks for a red channel
        // above 128, while black text has 0.
        label.setColour (juce::Label::textColourId, juce::Colours::red);
        label.setFont (juce::Font (10.0f));
        label.setLookAndFeel (&look);
        label.setSize (c.width, c.height);

        const auto image = snapshot (label);
        const auto drawn = extentOf (image, [] (juce::Colour colour) { return colour.getAlpha() > 0; });
        if (c.area.isEmpty())
            EXPECT_TRUE (drawn.isEmpty()) << c.width;
        else
        {
            EXPECT_TRUE (c.area.contains (drawn)) << drawn.toString();
            EXPECT_GT (drawn.getWidth(), 60) << "the long text fills the width, cut with an ellipsis";
            EXPECT_TRUE (extentOf (image, [] (juce::Colour colour) { return colour.getRed() > 128; }).isEmpty())
                << "black, whatever the label's own colour";
        }
        label.setLookAndFeel (nullptr);
    }
}

TEST (TextboxLook, AnEditorWithoutFocusHasNoOutline)
{
    TextInputLookAndFeelTextbox look;
    juce::TextEditor editor;
    editor.setSize (50, 20);
    // The image starts cleared, so alpha 0 in the corner shows that the outline call painted
    // nothing there.
    juce::Image image (juce::Image::ARGB, 50, 20, true);
    juce::Graphics g (image);
    look.drawTextEditorOutline (g, 50, 20, editor);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (look.padding, 5);
    EXPECT_EQ (look.findColour (juce::Label::textColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (look.findColour (juce::TextEditor::textColourId), juce::Colour (0xFF000000));
}
