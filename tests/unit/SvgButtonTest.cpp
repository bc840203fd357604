/*
 * Checks a drawable-faced button without a window, by calling its paint and mouse methods directly
 * and reading back pixels, bounds and hook counts. Buttons come from one factory with fixed
 * position and font, so that a test varies only the face, padding, label or click action. Painting
 * tests render into an image and probe single pixels or the brightest alpha in an area. Event
 * tests attach a log to the four hooks and then send events. Only triggerClick is asynchronous, so
 * tests that use it must pump messages before they look at the result.
 */
#include "widgets/SvgButton.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace widgetTesting;

namespace
{
// The position 10.9, 5.2 is fractional on purpose for the geometry tests, which expect it cut to
// 10, 5. The face is only borrowed for the call, since the button copies it.
std::unique_ptr<SvgButton> makeButton (const juce::Drawable& face, float padding = 3.0f, juce::String label = {},
                                       std::function<void()> onClick = {})
{
    return std::make_unique<SvgButton> ("button", label, face, juce::Font (14.0f), juce::Colours::white, 14.0f,
                                        10.9f, 5.2f, padding, false, std::move (onClick));
}

// Counts the calls to each hook, so a test can also prove that a hook did not run.
struct HookLog
{
    int clicks = 0;
    int rightClicks = 0;
    int enters = 0;
    int exits = 0;
    juce::Point<float> rightClickPosition;

    // The hooks capture this log's address, so the log must not be moved or copied while the
    // button can still call them. Attaching replaces the hooks that were set before.
    void attach (SvgButton& button)
    {
        button.clickCallback = [this] { ++clicks; };
        button.rightClickCallback = [this] (const juce::MouseEvent& e)
        {
            ++rightClicks;
            // The position is copied because the event is only valid during the callback.
            rightClickPosition = e.position;
        };
        button.mouseEnterCallback = [this] { ++enters; };
        button.mouseExitCallback = [this] { ++exits; };
    }
};
} // namespace

TEST (SvgButtonGeometry, SizesItselfFromTheFacePlusPaddingTruncatedToWholePixels)
{
    const auto face = rectangleDrawable (40.0f, 20.0f);
    const auto button = makeButton (*face);
    // 40 + 3 by 20 + 3 gives 43 by 23: the padding is added once to each dimension, not on both
    // sides.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (10, 5, 43, 23));
    EXPECT_EQ (button->spinner.getBounds(), juce::Rectangle<int> (15, 5, 11, 11));
    EXPECT_FALSE (button->spinner.isVisible());
}

TEST (SvgButtonGeometry, ARotatedFaceSizesTheButtonFromItsRotatedBox)
{
    auto face = rectangleDrawable (40.0f, 20.0f);
    // A quarter turn about the origin makes the 40 by 20 face 20 by 40 and moves it to negative x.
    // Only the size of the turned box counts, so the button's position stays at 10, 5.
    face->setTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi));
    const auto button = makeButton (*face);
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (10, 5, 23, 43));
}

TEST (SvgButtonGeometry, KeepsItsOwnCopyOfTheFace)
{
    auto face = rectangleDrawable (40.0f, 20.0f, juce::Colours::red);
    const auto button = makeButton (*face, 0.0f);
    // Destroys the original before painting; a button that had kept a reference would now read
    // freed memory.
    face.reset();
    EXPECT_EQ (snapshot (*button).getPixelAt (20, 10), juce::Colours::red);
}

TEST (SvgButtonPainting, HighQualityStretchesTheFaceOverThePaddedSizeFromTheTopLeft)
{
    const auto face = rectangleDrawable (100.0f, 20.0f, juce::Colour (0xFF00FF00));
    const auto button = makeButton (*face);
    // The pixel checks below depend on this size, so a wrong one stops the test.
    ASSERT_EQ (button->getLocalBounds(), juce::Rectangle<int> (0, 0, 103, 23));

    // Drawn 103 x 20.6: the right padding is covered, the bottom rows are not.
    const auto image = snapshot (*button);
    // The face scales by 103 / 100 = 1.03 and keeps its proportions, so its height becomes 20 x
    // 1.03 = 20.6. Column 101 is therefore covered, while row 22 is empty.
    EXPECT_EQ (image.getPixelAt (101, 10), juce::Colour (0xFF00FF00));
    EXPECT_EQ (image.getPixelAt (50, 22).getAlpha(), 0);

    const auto larger = snapshot (*button, 1.5f);
    // At 1.5 the face covers 154.5 by 30.9 pixels, so column 151 is inside it and row 33 below it.
    EXPECT_EQ (larger.getPixelAt (151, 15), juce::Colour (0xFF00FF00));
    EXPECT_EQ (larger.getPixelAt (75, 33).getAlpha(), 0);

    button->highQuality = false;
    // Without high quality the face keeps its own width of 100, which leaves column 101 in the
    // padding.
    EXPECT_EQ (snapshot (*button).getPixelAt (101, 10).getAlpha(), 0);
    EXPECT_EQ (snapshot (*button).getPixelAt (50, 10), juce::Colour (0xFF00FF00));
}

TEST (SvgButtonPainting, TheHoverFaceShowsOnlyWhileHighlightedAndNotBusy)
{
    const auto face = rectangleDrawable (40.0f, 20.0f, juce::Colours::red);
    const auto hover = rectangleDrawable (40.0f, 20.0f, juce::Colours::blue);
    const auto button = makeButton (*face, 0.0f);

    // Calls paintButton directly, so the highlighted state is an argument and needs no real
    // pointer. The image starts out transparent.
    const auto centreColour = [&] (bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, button->getWidth(), button->getHeight(), true);
        juce::Graphics g (image);
        button->paintButton (g, highlighted, false);
        return image.getPixelAt (20, 10);
    };

    EXPECT_EQ (centreColour (true), juce::Colours::red) << "no hover face yet: the normal one";
    button->setHoverDrawable (*hover);
    EXPECT_EQ (centreColour (true), juce::Colours::blue);
    EXPECT_EQ (centreColour (false), juce::Colours::red);
    // Busy wins over highlighted: the hover face is still set, but the normal one is painted.
    button->setBusy (true);
    EXPECT_EQ (centreColour (true), juce::Colours::red);
}

namespace
{
// Alpha of the label's brightest pixel and whether any is drawn in the given columns.
int brightestLabelAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    // Stays 0 when nothing is drawn in the area, which is what the busy check relies on.
    int brightest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getAlpha());
    return brightest;
}
} // namespace

TEST (SvgButtonPainting, LabelDimsWhenDisabledAndGivesWayToTheSpinnerWhenBusy)
{
    // The default face has to leave no visible pixels; otherwise the alpha measured here would be
    // the face's and not the label's.
    const auto face = rectangleDrawable (80.0f, 26.0f);
    const auto button = makeButton (*face, 0.0f, "MMMM");
    const auto labelArea = button->getLocalBounds();

    EXPECT_GT (brightestLabelAlpha (snapshot (*button), labelArea), 230);

    button->setDisabled (true);
    const auto disabledAlpha = brightestLabelAlpha (snapshot (*button), labelArea);
    EXPECT_GT (disabledAlpha, 100);
    // 179 is about 70 percent of the full 255, so the disabled label must be clearly dimmed but,
    // by the check above, still readable.
    EXPECT_LE (disabledAlpha, 179);

    button->setDisabled (false);
    button->setBusy (true);
    EXPECT_TRUE (button->spinner.isVisible());
    // Painting through paintButton leaves out child components. A snapshot would include the
    // visible spinner, and its pixels would be taken for the label.
    juce::Image image (juce::Image::ARGB, button->getWidth(), button->getHeight(), true);
    {
        // The Graphics object ends with this block, so the drawing is finished before the pixels
        // are read.
        juce::Graphics g (image);
        button->paintButton (g, false, false);
    }
    EXPECT_EQ (brightestLabelAlpha (image, labelArea), 0) << "a busy button draws no label";
}

TEST (SvgButtonPainting, ALabelWiderThanTheButtonEndsInAnEllipsis)
{
    const auto face = rectangleDrawable (60.0f, 26.0f);
    const auto button = makeButton (*face, 0.0f, "A label far too long for this button");
    const auto image = snapshot (*button);

    // Finds the last column with a clearly drawn pixel; the threshold of 100 skips the faint edges
    // of the glyphs.
    int rightmost = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (brightestLabelAlpha (image, { x, 0, 1, 26 }) > 100)
            rightmost = x;
    ASSERT_GE (rightmost, 40) << "the text runs across the button";
    ASSERT_LT (rightmost, 59) << "and stops inside it";

    // The last thing drawn is a dot, a few pixels high, not the side of a letter.
    int top = 26, bottom = -1;
    // Looks at the last two columns only. Column rightmost is known to hold a bright pixel, so top
    // and bottom are both set by the end of the loop.
    for (int y = 0; y < 26; ++y)
        if (brightestLabelAlpha (image, { rightmost - 1, y, 2, 1 }) > 100)
        {
            top = juce::jmin (top, y);
            bottom = juce::jmax (bottom, y);
        }
    // A difference of 2 means at most three rows, which fits a dot but not the stem of a letter.
    EXPECT_LE (bottom - top, 2);
}

TEST (SvgButtonEvents, ARightPressGoesOnlyToTheRightClickHook)
{
    const auto face = rectangleDrawable (40.0f, 20.0f);
    const auto button = makeButton (*face);
    HookLog log;
    log.attach (*button);

    button->mouseDown (at (*button, { 7.0f, 8.0f }, rightButton));
    EXPECT_EQ (log.rightClicks, 1);
    EXPECT_EQ (log.rightClickPosition, juce::Point<float> (7.0f, 8.0f));
    // The base class would go down on any mouse button, so a right press must not reach it;
    // otherwise the release would count as a click.
    EXPECT_FALSE (button->isDown());

    button->mouseDrag (at (*button, { 9.0f, 8.0f }, rightButton, 1, true));
    EXPECT_FALSE (button->isDown()) << "a right drag must not arm a click";
    button->mouseUp (at (*button, { 9.0f, 8.0f }, rightButton, 1, true));
    EXPECT_EQ (log.clicks, 0);
    EXPECT_EQ (log.rightClicks, 1);
}

TEST (SvgButtonEvents, DisabledAndBusyButtonsIgnoreRightClicksAndBusyOnesAlsoHover)
{
    // Two hover calls mean one enter and one exit. A disabled button still reports both, a busy
    // one neither, and busy decides when both are set.
    struct Case
    {
        const char* name;
        bool disabled;
        bool busy;
        int expectedHoverCalls;
    };

    for (const auto& c : { Case { "disabled", true, false, 2 }, Case { "busy", false, true, 0 }, Case { "both", true, true, 0 } })
    {
        const auto face = rectangleDrawable (40.0f, 20.0f);
        const auto button = makeButton (*face);
        HookLog log;
        log.attach (*button);
        button->setDisabled (c.disabled);
        button->setBusy (c.busy);

        button->mouseDown (at (*button, { 5.0f, 5.0f }, rightButton));
        button->mouseEnter (at (*button, { 5.0f, 5.0f }, {}));
        button->mouseExit (at (*button, { 5.0f, 5.0f }, {}));
        EXPECT_EQ (log.rightClicks, 0) << c.name;
        EXPECT_EQ (log.enters + log.exits, c.expectedHoverCalls) << c.name;
        EXPECT_TRUE (button->getMouseCursor() == juce::MouseCursor::NormalCursor) << c.name;
    }
}

TEST (SvgButtonEvents, CursorIsThePointingHandOnlyWhenClickable)
{
    const auto face = rectangleDrawable (40.0f, 20.0f);
    const auto button = makeButton (*face);
    EXPECT_TRUE (button->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    button->setBusy (true);
    EXPECT_TRUE (button->getMouseCursor() == juce::MouseCursor::NormalCursor);
    // Leaving the busy state has to bring the hand back, not only entering it take it away.
    button->setBusy (false);
    EXPECT_TRUE (button->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    button->setDisabled (true);
    EXPECT_TRUE (button->getMouseCursor() == juce::MouseCursor::NormalCursor);
    // Disabling also reaches the component's own enabled flag, not just the cursor.
    EXPECT_FALSE (button->isEnabled());
}

TEST (SvgButtonEvents, AProgrammaticClickWithThePointerElsewhereRunsOnlyTheClickHook)
{
    const auto face = rectangleDrawable (40.0f, 20.0f);
    const auto button = makeButton (*face);
    HookLog log;
    log.attach (*button);

    button->triggerClick();
    // triggerClick only posts a message, so the hook runs once the message loop is pumped.
    ASSERT_TRUE (pumpUntil ([&] { return log.clicks == 1; }));
    EXPECT_EQ (log.enters, 0);

    button->setDisabled (true);
    // Calls clicked directly, so the button's own guard is tested and not the base class's
    // handling of disabled buttons.
    button->clicked();
    button->setDisabled (false);
    button->setBusy (true);
    button->clicked();
    EXPECT_EQ (log.clicks, 1) << "disabled and busy buttons ignore clicks";
}

TEST (SvgButtonEvents, AClickHookThatDeletesTheButtonEndsCleanly)
{
    const auto face = rectangleDrawable (40.0f, 20.0f);
    auto button = makeButton (*face);
    bool enterCalled = false;
    // The running lambda is stored in the button it destroys, so neither it nor the button's click
    // code may touch a member after the reset.
    button->clickCallback = [&button] { button.reset(); };
    button->mouseEnterCallback = [&enterCalled] { enterCalled = true; };

    button->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return button == nullptr; }));
    // The flag is a local that outlives the button, so it can still tell whether the enter hook
    // was called after the deletion.
    EXPECT_FALSE (enterCalled);
}
