// The editor as shipped, in a real window, on a machine without a network: the ad request goes
// to the production service, whose reserved name never resolves, and the window carries on as
// if there were no ads at all.
#include "support/EditorWindowFixture.h"
#include "support/TestAccess.h"

namespace
{
class OfflineAdWindow : public EditorWindow
{
protected:
    // The main screen is on top where the user clicks, and holds the keyboard focus.
    bool mainScreenTakesInput()
    {
        auto& screen = root().getRealtimeScreen();
        const auto* hit = editor->getComponentAt (editor->getLocalBounds().getCentre());
        return screen.isShowing() && (hit == &screen || screen.isParentOf (hit)) && screen.hasKeyboardFocus (true);
    }
};

TEST_F (OfflineAdWindow, NoAdShowsAndTheMainScreenIsUsableFromTheFirstTickAfterTheSplash)
{
    folders.storeInstanceId ("instance-without-network");
    openEditor();
    auto& banner = root().getAdComponent();
    ASSERT_TRUE (banner.adManager->hasPendingWork()) << "the request was sent";
    showOnDesktop();

    TestAccess::sharedState (processor).isStartupPending.store (false);
    EXPECT_TRUE (dispatchMessagesUntil ([this] { return mainScreenTakesInput(); }));

    // The worker ends at once where name lookups are answered, within the connection time-out
    // where they are not.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! banner.adManager->hasPendingWork(); }, 30000));
    ASSERT_TRUE (dispatchUntilFastTimersHaveRun (100)) << "the message thread's timers never ran";

    EXPECT_FALSE (processor.windowRequests().isAdShowing());
    EXPECT_FALSE (banner.isVisible());
    EXPECT_FALSE (banner.isAdLoaded());
    EXPECT_TRUE (mainScreenTakesInput());
}
} // namespace
