// The waveform view and the live-lag readout in the editor's main screen, without a window:
// their places, what the painted window shows of them, the readout across playback modes, and
// the audio thread staying real-time safe while they poll.
#include "support/EditorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "support/RealtimeGuard.h"
#include "support/RepaintCounter.h"

#include "infobar/LiveLagReadout.h"
#include "infobar/WaveformComponent.h"

#include <atomic>
#include <stdexcept>
#include <thread>

namespace
{
// Opens the editor on its main screen and finds the two views there. Call openMainScreen before
// the other helpers, as they all work on the open editor.
class MainScreenReadouts : public EditorFixture
{
protected:
    void openMainScreen()
    {
        // Cleared before the editor opens, so that it does not come up with the startup still
        // pending.
        TestAccess::sharedState (processor).isStartupPending.store (false);
        openEditor();
        tick();
    }

    RealtimeScreen& screen() { return root().getRealtimeScreen(); }

    // A missing view fails the test through the exception.
    LiveLagReadout& readout()
    {
        // The cast gives null both for a missing child and for one of another type, so either ends
        // in the exception.
        if (auto* found = dynamic_cast<LiveLagReadout*> (screen().findChildWithID ("liveLagReadout")))
            return *found;
        throw std::runtime_error ("the main screen has no live-lag readout");
    }

    WaveformComponent& waveform()
    {
        for (auto* child : screen().getChildren())
            if (auto* view = dynamic_cast<WaveformComponent*> (child))
                return *view;
        throw std::runtime_error ("the main screen has no waveform view");
    }

    // Paints the editor with its children into an image, so pixels can be compared without a
    // window on screen.
    juce::Image snapshot (float scale = 1.0f) { return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale); }
};

// Rows of a column whose colour differs from the same column in another picture.
std::vector<int> rowsThatDiffer (const juce::Image& a, const juce::Image& b, int x, int fromY, int toY)
{
    // Both end rows are included: 76 to 212 covers the 137 rows of the waveform's band.
    std::vector<int> rows;
    for (int y = fromY; y <= toY; ++y)
        if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            rows.push_back (y);
    return rows;
}

// The box of the pixels in `area` where two pictures differ.
juce::Rectangle<int> changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    juce::Rectangle<int> box;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    // Stays empty when the pictures agree within the area, which the callers check before they
    // trust the edges.
    return box;
}

TEST_F (MainScreenReadouts, PlacedInTheirBandsInBuildOrder)
{
    openMainScreen();
    auto& wave = waveform();
    EXPECT_EQ (wave.getBounds(), juce::Rectangle<int> (0, 76, 742, 137));
    EXPECT_EQ (readout().getBounds(), juce::Rectangle<int> (522, 402, 200, 14));
    EXPECT_TRUE (wave.isVisible());
    EXPECT_TRUE (readout().isVisible());
    EXPECT_FALSE (wave.isOpaque());
    // Later children are painted over earlier ones, so the readout lies in front of the waveform.
    EXPECT_LT (screen().getIndexOfChildComponent (&wave), screen().getIndexOfChildComponent (&readout()));
    // The number of points that belongs to the view's width of 742.
    EXPECT_EQ (processor.levelHistory().visibleCount, 89);
}

TEST_F (MainScreenReadouts, PaintedWindowShowsSilentBarsAndLive)
{
    openMainScreen();
    const auto withViews = snapshot();
    // With both views hidden, the second picture holds just what lies behind them, so any
    // difference between the two is their own drawing.
    waveform().setVisible (false);
    readout().setVisible (false);
    const auto without = snapshot();

    // A silent bar is still 7 rows high, centred in the band: 76 + 137 / 2 = 144.5, which is the
    // middle of rows 141 to 147. Column 2, just left of the first bar, must stay untouched.
    for (const auto x : { 3, 366, 370, 374, 734 })
        EXPECT_EQ (rowsThatDiffer (withViews, without, x, 76, 212), (std::vector<int> { 141, 142, 143, 144, 145, 146, 147 })) << x;
    EXPECT_TRUE (rowsThatDiffer (withViews, without, 2, 76, 212).empty());

    ASSERT_EQ (readout().getText(), "Live");
    // Starts at row 213, right under the waveform's band, so that the bars do not count as text.
    const auto text = changedPixels (withViews, without, { 0, 213, 742, 204 });
    ASSERT_FALSE (text.isEmpty());
    // The readout ends at 522 + 200 = 722; the last letter may stop up to 4 pixels short of that.
    EXPECT_GE (text.getRight(), 718) << "right-justified";
    EXPECT_LE (text.getRight(), 722);
    EXPECT_GE (text.getX(), 690) << "one short word";
    EXPECT_GE (text.getY(), 402);
    EXPECT_LE (text.getBottom(), 416);
}

TEST_F (MainScreenReadouts, PaintedWindowAtTheLargerScale)
{
    // Saved before the editor opens, which then comes up 742 * 1.5 = 1113 pixels wide.
    folders.saveScaleText ("1.5");
    openMainScreen();
    ASSERT_EQ (editor->getWidth(), 1113);
    const auto withViews = snapshot();
    waveform().setVisible (false);
    readout().setVisible (false);
    const auto without = snapshot();

    // Bars of 7 logical pixels from row 141, about 10.5 device pixels from row 211.5.
    const auto rows = rowsThatDiffer (withViews, without, 556, 114, 319);
    ASSERT_FALSE (rows.empty());
    EXPECT_GE (rows.front(), 211);
    EXPECT_LE (rows.back(), 222);

    const auto text = changedPixels (withViews, without, { 0, 320, 1113, 306 });
    ASSERT_FALSE (text.isEmpty());
    // The limits of the unscaled test times 1.5: 718 and 722 become 1077 and 1083, and rows 402
    // and 416 become 603 and 624.
    EXPECT_GE (text.getRight(), 1077);
    EXPECT_LE (text.getRight(), 1083);
    EXPECT_GE (text.getY(), 603);
    EXPECT_LE (text.getBottom(), 624);
}

TEST_F (MainScreenReadouts, ReadoutHidesInChopModeAndStaysCurrent)
{
    openMainScreen();
    TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::chop);
    // The mode is only stored above; the editor acts on it when it ticks.
    tick();
    EXPECT_FALSE (readout().isVisible());

    TestAccess::sharedState (processor).isPlaying.store (true);
    TestAccess::sharedState (processor).secondsBehindLive.store (61.5f);
    tick();
    EXPECT_EQ (readout().getText(), "1 minute 1.50 seconds behind") << "its timer runs while hidden";

    TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::stretch);
    tick();
    EXPECT_TRUE (readout().isVisible());

    // The mode panels change with the mode too, so the readout's share is measured in Chop mode.
    TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::chop);
    tick();
    const auto hidden = snapshot();
    // Shown by hand while the mode stays Chop, and with no tick between the two pictures, so that
    // nothing but the readout can differ.
    readout().setVisible (true);
    const auto shown = snapshot();
    readout().setVisible (false);
    const auto gone = changedPixels (shown, hidden, { 0, 213, 742, 204 });
    EXPECT_FALSE (gone.isEmpty());
    // Compared with the readout's own bounds: a change outside them would mean that something else
    // was repainted differently.
    EXPECT_TRUE (juce::Rectangle<int> (522, 402, 200, 14).contains (gone)) << "only the readout left the picture";
}

TEST_F (MainScreenReadouts, ReadoutRepaintsOnlyWhenTheHundredthsChange)
{
    openMainScreen();
    // Installed before the lag changes, so the count starts from the readout's first text, "Live".
    auto& repaints = RepaintCounter::installOn (readout());
    TestAccess::sharedState (processor).isPlaying.store (true);

    TestAccess::sharedState (processor).secondsBehindLive.store (0.251f);
    // Called directly, without waiting for the timer. 0.251 and 0.2504 seconds both round to 25
    // hundredths, so the first call repaints and the second finds nothing new.
    readout().updateText();
    TestAccess::sharedState (processor).secondsBehindLive.store (0.2504f);
    readout().updateText();
    EXPECT_EQ (repaints.count, 1);
    EXPECT_EQ (readout().getText(), "0.25 seconds behind");

    // Stopping changes the text back to "Live" although the stored lag stays the same, which makes
    // the second repaint.
    TestAccess::sharedState (processor).isPlaying.store (false);
    readout().updateText();
    EXPECT_EQ (readout().getText(), "Live");
    EXPECT_EQ (repaints.count, 2);
}

TEST_F (MainScreenReadouts, AudioThreadStaysRealtimeSafeWhileTheViewsPoll)
{
    host.prepare (44100.0, 512);
    host.playHead->setPlaying (true);
    *render::floatParameter (processor, HostParameter::speed) = -12.0f; // half speed: the output falls behind
    openMainScreen();

    std::atomic<bool> finished { false };
    // Plain numbers are enough: the audio thread writes them, and this thread reads them only
    // after the join.
    std::size_t allocations = 0, locks = 0;
    std::thread audio ([&] {
        {
            // Created on the audio thread and ended with the inner scope, so that it covers the
            // blocks and not the thread's own start and end. The counts are copied out before it
            // goes.
            RealtimeGuard guard;
            // 600 blocks of 512 samples are about 7 seconds of audio and make 120 level points,
            // more than the 89 the view shows.
            for (int block = 0; block < 600; ++block)
                host.runSineBlock();
            allocations = guard.allocations();
            locks = guard.locks();
        }
        finished.store (true);
    });
    // Messages must run on this thread while the audio runs, or the views' timers would not poll
    // at the same time. Joining straight away would block them.
    while (! finished.load())
        TestHost::pumpMessages (5);
    audio.join();
    // One more tick after the last block lets the views take in the final state before it is
    // checked.
    tick();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_NE (waveform().getLevels().back(), 0.0f) << "the view drained the levels the audio made";
    EXPECT_NE (readout().getText(), "Live");
}
} // namespace
