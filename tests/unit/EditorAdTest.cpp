// The ad banner in the editor's window, served by a loopback ad service: one request per
// window, the processor's flag set when the ad is ready and cleared when the user closes it,
// and the views following the flag at the next tick.
#include "support/EditorFixture.h"
#include "support/TestAccess.h"
#include "support/MessageLoop.h"
#include "unit/AdTestSupport.h"

namespace
{
using namespace AdTestSupport;
using Server = LoopbackHttpServer;

const juce::Colour pictureColour (0xff3366cc); // what encodedPng fills its pictures with

// Each test scripts the server's replies in order, opens the editor on it, pumps messages until
// the processor's flag changes, then ticks once so that the views can follow. Requests are counted
// only when no worker can send another.
class EditorAdTest : public EditorFixture
{
protected:
    // The identifier has to be stored before a window opens, since a window without one sends no
    // request. With the startup flag cleared, a visible splash can only come from the ad.
    EditorAdTest()
    {
        folders.storeInstanceId ("instance-under-test");
        TestAccess::sharedState (processor).isStartupPending.store (false);
    }

    // The members of this class are destroyed before those of the base, so the editor is closed
    // here, while the workers object still exists. A test that has already closed it just repeats
    // the step on an empty pointer.
    ~EditorAdTest() override { closeEditor(); }

    AdComponent& banner() { return root().getAdComponent(); }
    bool bannerShows() { return banner().isVisible(); }
    bool splashShows() { return root().getSplashComponent().isVisible(); }
    bool screenShows() { return root().getRealtimeScreen().isVisible(); }

    void waitForTheAd() { ASSERT_TRUE (dispatchMessagesUntil ([this] { return processor.windowRequests().isAdShowing(); })); }

    // Closes the window and waits until its workers have ended, so the server has seen all.
    void closeEditor()
    {
        editor.reset();
        workers.waitForRetiredWorkers();
    }

    LoopbackAdWorkers workers;
};

TEST_F (EditorAdTest, AnAdWithItsPictureCoversTheWindowFromTheNextTick)
{
    // The picture's address leads back to this same server, so the ad and its picture take the two
    // replies in turn.
    Server server ({ Server::ok (adReplyJson ("{server}/p.png")), Server::ok (encodedPng (200, 150), "image/png") });
    openEditor (loopbackEndpoints (server));
    waitForTheAd();
    tick();

    EXPECT_TRUE (bannerShows());
    EXPECT_TRUE (splashShows());
    EXPECT_FALSE (screenShows());
    // JUCE paints children in index order, the last one in front. Adjacent indices therefore mean
    // that no other view lies between the splash and the banner.
    EXPECT_EQ (root().getIndexOfChildComponent (&root().getSplashComponent()) + 1, root().getIndexOfChildComponent (&banner()))
        << "the splash lies directly behind the banner";

    for (const float scale : { 1.0f, 1.5f })
    {
        const auto window = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        // Takes window coordinates at scale 1 and converts them to image pixels: y 100 is read at
        // row 100 and then at row 150.
        const auto at = [&] (int x, int y) { return window.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
        EXPECT_EQ (at (371, 257), pictureColour) << "the picture's centre at " << scale;
        // A picture 150 high and centred on y 257 starts at 182, so this point lies above it and
        // has to show something else.
        EXPECT_NE (at (371, 100), pictureColour) << scale;
    }

    closeEditor();
    EXPECT_EQ (server.requests().size(), 2u) << "the ad and its picture";
}

TEST_F (EditorAdTest, ClosingTheAdBringsBackTheMainScreenAndReportsTheViewOnce)
{
    // The third reply is a spare. A repeated report would be answered and recorded like the
    // others, and the count of two below would then fail.
    Server server ({ Server::ok (adReplyJson ({})), Server::ok ("thanks"), Server::ok ("no second report expected") });
    openEditor (loopbackEndpoints (server));
    waitForTheAd();
    tick();
    ASSERT_TRUE (bannerShows());

    // JUCE delivers triggerClick() through the message queue, so nothing has happened yet when it
    // returns. The flag clears only while the next line dispatches messages.
    buttonWithId (banner(), "adCloseButtonSmall").triggerClick();
    ASSERT_TRUE (dispatchMessagesUntil ([this] { return ! processor.windowRequests().isAdShowing(); }));
    tick();

    EXPECT_FALSE (bannerShows());
    EXPECT_FALSE (splashShows());
    EXPECT_TRUE (screenShows());

    // The report is sent in the background. This wait comes before closeEditor() because it needs
    // the banner alive, and because closing the window with work pending could cost the report.
    ASSERT_TRUE (dispatchMessagesUntil ([this] { return ! banner().adManager->hasPendingWork(); }));
    closeEditor();
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2u) << "the ad and one report";
    EXPECT_EQ (Server::requestLine (requests[1]), "POST /view HTTP/1.1");
    EXPECT_EQ (Server::requestBody (requests[1]), "placement_id=ad-17&instance_id=instance-under-test");
}

TEST_F (EditorAdTest, WithoutAnInstanceIdentifierTheWindowAsksForNothing)
{
    // Replaces the identifier stored by the constructor, and has to do so before the window opens.
    folders.storeInstanceId ({});
    // A reply is kept ready although none should be used, so that an unwanted request would be
    // served and show up in the server's list.
    Server server ({ Server::ok (adReplyJson ({})) });
    openEditor (loopbackEndpoints (server));
    EXPECT_FALSE (banner().adManager->hasPendingWork()) << "no request under way";
    tick();

    EXPECT_FALSE (bannerShows());
    EXPECT_TRUE (screenShows());
    closeEditor();
    EXPECT_TRUE (server.requests().empty());
    EXPECT_FALSE (processor.windowRequests().isAdShowing());
}

TEST_F (EditorAdTest, AReplyWhosePictureIsStillOnItsWayShowsNothingAndDiesWithTheWindow)
{
    // The ad reply arrives complete, but the picture's reply is held back until releaseStall().
    Server server ({ Server::ok (adReplyJson ("{server}/p.png")), Server::inMode (Mode::stall) });
    openEditor (loopbackEndpoints (server));
    // A second request at the server proves that the ad reply was read and the picture asked for,
    // so the checks below see the state between the two.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return server.requests().size() == 2; }));
    tick();

    EXPECT_FALSE (processor.windowRequests().isAdShowing());
    EXPECT_FALSE (bannerShows());
    EXPECT_TRUE (screenShows());

    // These are the two steps of closeEditor() with the release between them. The window must go
    // while the picture is still on its way, and the wait for the workers must not depend on a
    // reply that is held back.
    editor.reset();
    server.releaseStall();
    workers.waitForRetiredWorkers(); // whatever they deliver is posted by now
    // Runs anything the workers posted after the window was gone. A callback that still reached
    // the processor would set the flag here.
    ASSERT_TRUE (dispatchPostedMessages());
    EXPECT_FALSE (processor.windowRequests().isAdShowing()) << "nothing of the closed window runs";
}
} // namespace
