// The editor's views without a window: which of them the root view shows, the mode rule of the
// main screen, the splash raster, and what the painted window looks like (the pictures the
// snapshot tool writes).
#include "support/EditorFixture.h"
#include "support/TestAccess.h"

#include "editor/EditorSize.h"
#include "snapshot/EditorPicture.h"

namespace
{
// The editor is never put on a screen. Tests set a flag, tick, and then ask the views or paint
// them into an image.
class EditorViewsTest : public EditorFixture
{
protected:
    bool splashShows() { return root().getSplashComponent().isVisible(); }
    bool screenShows() { return root().getRealtimeScreen().isVisible(); }

    juce::Image snapshot (float scale = 1.0f) { return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale); }

    void finishStartup()
    {
        // The flag alone changes no view; they follow at the tick.
        TestAccess::sharedState (processor).isStartupPending.store (false);
        tick();
    }
};

TEST_F (EditorViewsTest, SplashCoversStartupThenTheMainScreenShows)
{
    openEditor();
    EXPECT_TRUE (splashShows()) << "the mirrors start as starting up";
    EXPECT_FALSE (screenShows());

    tick();
    // Makes sure that the splash is still up because startup is pending, and not because the tick
    // went unnoticed.
    ASSERT_TRUE (processor.state().isStartupPending.load());
    EXPECT_TRUE (splashShows());
    EXPECT_FALSE (screenShows());

    finishStartup();
    EXPECT_FALSE (splashShows());
    EXPECT_TRUE (screenShows());
}

TEST_F (EditorViewsTest, AdFlagLeftByAnEarlierWindowIsCleared)
{
    TestAccess::sharedState (processor).isStartupPending.store (false);
    // Set before the window opens, so it can't stem from this window's banner. Left standing, it
    // would keep the splash over the main screen with no ad to close.
    processor.windowRequests().setAdShowing (true);
    openEditor();
    EXPECT_FALSE (processor.windowRequests().isAdShowing());
    tick();
    EXPECT_TRUE (screenShows());

    processor.windowRequests().setAdShowing (true); // as this window's banner reports an ad
    tick();
    EXPECT_TRUE (splashShows());
    EXPECT_FALSE (screenShows());
}

TEST_F (EditorViewsTest, LargerScaleTransformsTheWholeTreeOnly)
{
    // The scale is read when the editor is made, so it has to be saved before openEditor().
    folders.saveScaleText ("1.5");
    TestAccess::sharedState (processor).isStartupPending.store (false);
    openEditor();
    ASSERT_EQ (editor->getWidth(), 1113);
    tick();

    auto& screen = root().getRealtimeScreen();
    // The views keep their sizes at scale 1, and only the transform enlarges them: 742 x 1.5 =
    // 1113 and 417 x 1.5 = 625.5. The half is why the last comparison uses floats.
    EXPECT_EQ (screen.getBounds(), juce::Rectangle<int> (0, 0, 742, 417));
    EXPECT_EQ (root().getSplashComponent().getBounds(), juce::Rectangle<int> (0, 0, 742, 446));
    EXPECT_EQ (editor->getLocalArea (&screen, screen.getLocalBounds().toFloat()), juce::Rectangle<float> (0.0f, 0.0f, 1113.0f, 625.5f));
}

TEST (MainScreenModeRule, ShowsOneModeSectionAndTheLagReadoutOutsideChop)
{
    struct Case
    {
        int mode;
        bool main, chop, stretch, lag;
    };
    // 4 is Chop and 5 is Stretch. Modes that don't exist, such as 7 and -1, are treated like 1, so
    // one section is always on show.
    const Case cases[] = {
        { 1, true, false, false, true },  { 4, false, true, false, false }, { 5, false, false, true, true },
        { 7, true, false, false, true },  { -1, true, false, false, true },
    };
    juce::Component main, chop, stretch, lag;
    for (const auto& c : cases)
    {
        for (auto* view : { &main, &chop, &stretch, &lag })
            view->setVisible (view == &chop); // something to correct
        showViewsForMode (c.mode, { &main, &chop, &stretch, &lag });
        EXPECT_EQ (main.isVisible(), c.main) << c.mode;
        EXPECT_EQ (chop.isVisible(), c.chop) << c.mode;
        EXPECT_EQ (stretch.isVisible(), c.stretch) << c.mode;
        EXPECT_EQ (lag.isVisible(), c.lag) << c.mode;
    }

    // The last case above hid the Chop view, so finding it visible shows that the call still
    // handled it among the null pointers.
    showViewsForMode (4, { nullptr, &chop, nullptr, nullptr }); // absent views are skipped
    EXPECT_TRUE (chop.isVisible());
}

TEST_F (EditorViewsTest, SplashRasterMatchesTheDevicePixelsAndIsKeptUntilHidden)
{
    openEditor();
    tick();
    auto& splash = root().getSplashComponent();

    // The image is thrown away. What matters is that painting makes the splash build its raster.
    snapshot();
    const auto first = splash.getCachedArt();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 742, 446));

    snapshot();
    // Comparing two JUCE images asks whether they share the same pixel data, not whether they look
    // alike. Holding on to the first one keeps its data alive, so a newly made raster can't be
    // taken for it.
    EXPECT_TRUE (splash.getCachedArt() == first) << "a second paint at the same scale reuses the raster";

    finishStartup();
    EXPECT_FALSE (splash.getCachedArt().isValid()) << "released once hidden";
}

TEST_F (EditorViewsTest, SplashRasterAtTheLargerScale)
{
    folders.saveScaleText ("1.5");
    openEditor();
    tick();
    auto& splash = root().getSplashComponent();

    snapshot();
    EXPECT_EQ (splash.getCachedArt().getBounds(), juce::Rectangle<int> (0, 0, 1113, 669));
    snapshot (2.0f); // a display of twice the density
    // The window's scale and the display's density multiply: 1.5 x 2 = 3, so 742 x 446 becomes
    // 2226 x 1338. The raster from the first snapshot no longer fits and is replaced.
    EXPECT_EQ (splash.getCachedArt().getBounds(), juce::Rectangle<int> (0, 0, 2226, 1338));
}

TEST (SplashComponent, WithoutAreaMakesNoRasterAndPaintsWhite)
{
    SplashComponent splash;
    splash.setVisible (true);
    // The canvas starts out transparent, so a white pixel can only come from paint().
    juce::Image canvas (juce::Image::ARGB, 4, 4, true);
    {
        // The graphics context ends with this block, so the drawing is finished before the pixel
        // is read.
        juce::Graphics g (canvas);
        splash.paint (g);
    }
    EXPECT_FALSE (splash.getCachedArt().isValid());
    EXPECT_EQ (canvas.getPixelAt (2, 2).getARGB(), 0xFFFFFFFFu);
}

// The points are image pixels, so each scale has its own set. infobarRow is the first row that
// belongs entirely to the info bar: at 1.5 the bar begins at 417 x 1.5 = 625.5, which makes row
// 626 the first full one.
struct PictureCase
{
    float scale;
    juce::Point<int> top, edge, middle;
    int infobarRow;
};

const PictureCase pictureCases[] = {
    { 1.0f, { 200, 40 }, { 735, 200 }, { 371, 300 }, 417 },
    { 1.5f, { 300, 60 }, { 1102, 300 }, { 556, 450 }, 626 },
};

// The alpha counts as a channel too, so a lower bound also demands a nearly opaque pixel.
bool everyChannel (juce::Colour c, std::function<bool (juce::uint8)> holds)
{
    return holds (c.getAlpha()) && holds (c.getRed()) && holds (c.getGreen()) && holds (c.getBlue());
}

TEST_F (EditorViewsTest, SplashPictureIsLightWithWhiteBeyondTheArt)
{
    for (const auto& c : pictureCases)
    {
        SCOPED_TRACE (c.scale);
        const auto picture = snapshot::paintEditorWindow (c.scale, false);
        ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (EditorSize::scaledSize (c.scale).x, EditorSize::scaledSize (c.scale).y));
        EXPECT_TRUE (everyChannel (picture.getPixelAt (c.top.x, c.top.y), [] (auto v) { return v >= 0xF0; }));
        // The point at x 735 lies beyond the art. In the larger picture 1102 / 1.5 is about 734,
        // which is still outside it.
        EXPECT_EQ (picture.getPixelAt (c.edge.x, c.edge.y).getARGB(), 0xFFFFFFFFu) << "the art ends at x 727";
    }
}

TEST_F (EditorViewsTest, MainPictureIsDarkWithTheInfoBarAtItsFoot)
{
    for (const auto& c : pictureCases)
    {
        SCOPED_TRACE (c.scale);
        const auto picture = snapshot::paintEditorWindow (c.scale, true);
        ASSERT_EQ (picture.getHeight(), EditorSize::scaledSize (c.scale).y);
        // An opaque pixel has an alpha of 0xFF, which would break the upper bound for dark
        // channels. It is set to 0 for this check and tested by itself on the next line.
        EXPECT_TRUE (everyChannel (picture.getPixelAt (c.top.x, c.top.y).withAlpha (juce::uint8 (0)), [] (auto v) { return v <= 0x20; }));
        EXPECT_EQ (picture.getPixelAt (c.top.x, c.top.y).getAlpha(), 0xFF);
        const auto middle = picture.getPixelAt (c.middle.x, c.middle.y);
        EXPECT_TRUE (middle.getRed() <= 0x30 && middle.getGreen() <= 0x30 && middle.getBlue() <= 0x30);
        // The end is exclusive, so the loop covers the bar's full rows down to the foot of the
        // picture.
        const int barEnd = static_cast<int> ((EditorSize::screenHeight + EditorSize::infobarHeight) * c.scale);
        for (int y = c.infobarRow; y < barEnd; ++y)
            ASSERT_EQ (picture.getPixelAt (5, y), juce::Colour (0xFF1F1F1F)) << "row " << y << ": the info bar";
    }
}
} // namespace
