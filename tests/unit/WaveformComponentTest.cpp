/*
 * Feeds levels to a waveform display without an audio thread or a running timer and checks the
 * pixels that come out. produce() writes points into the LevelHistory ring, a hand-called
 * timerCallback() drains them into the view, and render() takes a snapshot whose bars are measured
 * by their alpha. getLevels() runs from oldest to newest, while on screen the newest level sits at
 * the centre and older ones spread to both sides. Further tests call the bar arithmetic and the
 * height hash directly.
 */
#include "infobar/WaveformBars.h"
#include "infobar/WaveformComponent.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Follows the audio thread's side of the ring: store the point, then publish; drop when full.
void produce (LevelHistory& history, float level)
{
    const auto write = history.writeIndex.load();
    // One slot stays free so that a full ring differs from an empty one: with readIndex 0 and a
    // capacity of 356, the write at 355 wraps to 0 and is dropped.
    const auto next = (write + 1) % static_cast<size_t> (history.capacity);
    if (next == history.readIndex.load())
        return;
    history.points[write] = level;
    // Stored after the point itself, so a reader that sees the new index also finds the level
    // behind it.
    history.writeIndex.store (next);
}

// The first and last rows of a column that hold any paint, or (-1, -1).
std::pair<int, int> paintedRows (const juce::Image& image, int x)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    return { first, last };
}

// Columns of one row that hold paint, as a list of [from, to] runs.
std::vector<std::pair<int, int>> paintedRuns (const juce::Image& image, int y)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getAlpha() > 0)
        {
            if (runs.empty() || runs.back().second != x - 1)
                runs.push_back ({ x, x });
            else
                runs.back().second = x;
        }
    return runs;
}

class WaveformComponentTest : public testing::Test
{
protected:
    WaveformComponentTest() { view.setSize (742, 137); }

    juce::Image render (float scale = 1.0f) { return view.createComponentSnapshot (view.getLocalBounds(), true, scale); }

    void feed (std::initializer_list<float> newLevels)
    {
        for (const auto level : newLevels)
            produce (history, level);
        view.timerCallback();
    }

    LevelHistory history;
    // Declared after the ring it drains, so that it is built later and destroyed first.
    WaveformComponent view { history };
};

TEST_F (WaveformComponentTest, SilenceDrawsMinimumBarsMirroredAboutTheCentre)
{
    feed ({ 0.0f });
    const auto image = render();

    std::vector<std::pair<int, int>> expectedRuns;
    // Bar i starts i * 8.25 right of the centre at 371, or that far left less another 4.75. For i
    // = 44 that gives 734 on the right and 3.25, cut to 3, on the left; each run covers four
    // columns.
    for (int i = 44; i >= 1; --i)
        expectedRuns.push_back ({ static_cast<int> (371.0f - static_cast<float> (i) * 8.25f - 4.75f),
                                  static_cast<int> (371.0f - static_cast<float> (i) * 8.25f - 4.75f) + 3 });
    // The newest level is drawn on both sides of the centre without a gap, so its run is nine
    // columns wide.
    expectedRuns.push_back ({ 366, 374 });
    for (int i = 1; i <= 44; ++i)
        expectedRuns.push_back ({ static_cast<int> (371.0f + static_cast<float> (i) * 8.25f),
                                  static_cast<int> (371.0f + static_cast<float> (i) * 8.25f) + 3 });
    EXPECT_EQ (paintedRuns (image, 68), expectedRuns);

    ASSERT_EQ (expectedRuns.front(), (std::pair { 3, 6 }));
    ASSERT_EQ (expectedRuns[43], (std::pair { 358, 361 }));
    ASSERT_EQ (expectedRuns[45], (std::pair { 379, 382 }));
    ASSERT_EQ (expectedRuns.back(), (std::pair { 734, 737 }));

    for (const auto x : { 3, 6, 366, 370, 374, 734, 737 })
        EXPECT_EQ (paintedRows (image, x), (std::pair { 65, 71 })) << x;
    EXPECT_TRUE (paintedRuns (image, 64).empty());
    EXPECT_TRUE (paintedRuns (image, 72).empty());
}

TEST_F (WaveformComponentTest, BarArtIsGreenWithAPaleCentre)
{
    feed ({ 1.0f });
    const auto image = render();
    const auto centre = image.getPixelAt (371, 68);
    const auto quarter = image.getPixelAt (371, 36);
    EXPECT_GT (centre.getRed(), 150) << "pale centre line";
    EXPECT_GT (quarter.getGreen(), quarter.getRed() + 60) << "green between the ends";
    EXPECT_LT (image.getPixelAt (371, 0).getGreen(), 80) << "dark ends";
}

TEST_F (WaveformComponentTest, NewestLevelSetsTheCentreBarHeight)
{
    struct Case
    {
        float level;
        std::pair<int, int> rows;
    };
    // The height is the level times 137: 0.5 gives 68.5, drawn as the 69 rows from 34 to 102,
    // while 0.04 gives 5.48 and is raised to the minimum of 7. Levels above 1 fill the height,
    // infinity included, and NaN falls back to the minimum.
    for (const auto& c : { Case { 0.0f, { 65, 71 } }, Case { 0.04f, { 65, 71 } }, Case { 0.5f, { 34, 102 } },
                          Case { 1.0f, { 0, 136 } }, Case { 3.0f, { 0, 136 } },
                          Case { std::numeric_limits<float>::infinity(), { 0, 136 } },
                          Case { std::numeric_limits<float>::quiet_NaN(), { 65, 71 } } })
    {
        // The leading 0 pushes the previous case's level further out, so the bar next to the
        // centre, which holds column 358, is silent in each round.
        feed ({ 0.0f, c.level });
        const auto image = render();
        EXPECT_EQ (paintedRows (image, 366), c.rows) << c.level;
        EXPECT_EQ (paintedRows (image, 374), c.rows) << c.level;
        EXPECT_EQ (paintedRows (image, 358), (std::pair { 65, 71 })) << "the level before stays silent";
    }
}

TEST_F (WaveformComponentTest, OlderLevelsMoveOutwards)
{
    feed ({ 1.0f, 0.0f, 0.0f });
    const auto image = render();
    EXPECT_EQ (paintedRows (image, 366), (std::pair { 65, 71 }));
    EXPECT_EQ (paintedRows (image, static_cast<int> (371.0f - 2 * 8.25f - 4.75f)), (std::pair { 0, 136 }));
    EXPECT_EQ (paintedRows (image, static_cast<int> (371.0f + 2 * 8.25f)), (std::pair { 0, 136 }));
    EXPECT_EQ (view.getLevels().size(), 89u);
}

TEST_F (WaveformComponentTest, ResizingKeepsTheOldestLevels)
{
    for (int i = 1; i <= 89; ++i)
        produce (history, static_cast<float> (i) / 100.0f);
    view.timerCallback();
    const std::vector<float> before (view.getLevels().begin(), view.getLevels().end());

    view.setSize (825, 137);
    EXPECT_EQ (history.visibleCount, 100);
    // Growing appends zeros on the newest side and shrinking cuts from that same side. The counts
    // come from the width: 825 / 8.25 is 100, and 100 / 8.25 is 12 after the fraction is cut.
    std::vector<float> wider (before);
    wider.resize (100, 0.0f);
    EXPECT_EQ (std::vector<float> (view.getLevels().begin(), view.getLevels().end()), wider);

    view.setSize (100, 137);
    EXPECT_EQ (history.visibleCount, 12);
    EXPECT_EQ (std::vector<float> (view.getLevels().begin(), view.getLevels().end()),
               std::vector<float> (before.begin(), before.begin() + 12));
}

TEST_F (WaveformComponentTest, NothingIsDrawnWithoutHeight)
{
    feed ({ 1.0f });
    view.setSize (742, 0);
    // paint() draws into a separate image of full size, because a snapshot of a view without
    // height would have no rows to inspect.
    juce::Image image (juce::Image::ARGB, 742, 137, true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    EXPECT_TRUE (paintedRuns (image, 68).empty());

    view.setSize (742, 137);
    EXPECT_EQ (paintedRows (render(), 366), (std::pair { 0, 136 })) << "the images come back with a height";
}

TEST (WaveformComponentRing, FirstTickDrainsAFullRingAndKeepsTheNewest)
{
    LevelHistory history;
    // The ring takes 355 of these 400 points, 0.000 to 0.354. The view keeps the newest 89, so its
    // oldest level is point 354 - 88 = 266.
    for (int i = 0; i < 400; ++i)
        produce (history, static_cast<float> (i) / 1000.0f);

    WaveformComponent view (history);
    view.setSize (742, 137);
    view.timerCallback();

    EXPECT_EQ (history.readIndex.load(), history.writeIndex.load());
    ASSERT_EQ (view.getLevels().size(), 89u);
    EXPECT_FLOAT_EQ (view.getLevels().front(), 0.266f);
    EXPECT_FLOAT_EQ (view.getLevels().back(), 0.354f) << "the ring stopped taking points at 355";
}

TEST_F (WaveformComponentTest, RepaintsOnlyWhenADrawnHeightChanges)
{
    auto& repaints = RepaintCounter::installOn (view);

    view.timerCallback();
    EXPECT_EQ (repaints.count, 0) << "nothing drained";

    feed ({ 0.0f });
    EXPECT_EQ (repaints.count, 1) << "first hash differs from the initial 0";

    feed ({ 0.01f, 0.02f });
    EXPECT_EQ (repaints.count, 1) << "every bar still 7 pixels high";

    feed ({ 0.5f });
    EXPECT_EQ (repaints.count, 2);
}

TEST (WaveformBars, DrawnCountFollowsHalfTheWidth)
{
    // Half the width, 371 / 8.25, is 44.97, so 44 bars fit beside the centre one. Fewer levels
    // lower the count, a zero width still leaves the centre bar, and zero spacing gives none.
    EXPECT_EQ (WaveformBars::drawnLevelCount (742.0f, 8.25f, 89), 45);
    EXPECT_EQ (WaveformBars::drawnLevelCount (742.0f, 8.25f, 3), 3);
    EXPECT_EQ (WaveformBars::drawnLevelCount (0.0f, 8.25f, 89), 1);
    EXPECT_EQ (WaveformBars::drawnLevelCount (742.0f, 0.0f, 89), 0);
}

TEST (WaveformBars, HashOfDrawnHeightsIsFnv1a)
{
    // Heights newest first: 137, 137, 69, 7.
    const std::deque<float> levels { 0.0f, 0.5f, 1.0f, 3.0f };
    EXPECT_EQ (WaveformBars::hashDrawnHeights (levels, 742.0f, 137, 8.25f), 0x0341a2ad318f2ad5ull);

    const std::deque<float> silence (89, 0.0f);
    EXPECT_EQ (WaveformBars::hashDrawnHeights (silence, 742.0f, 137, 8.25f), 0xd79ebca4bd4ac940ull)
        << "only the 45 drawn levels count";

    // With no levels, no height or no spacing there is nothing to draw, and the hash is 0.
    EXPECT_EQ (WaveformBars::hashDrawnHeights ({}, 742.0f, 137, 8.25f), 0u);
    EXPECT_EQ (WaveformBars::hashDrawnHeights (levels, 742.0f, 0, 8.25f), 0u);
    EXPECT_EQ (WaveformBars::hashDrawnHeights (levels, 742.0f, 137, 0.0f), 0u);
}
} // namespace
