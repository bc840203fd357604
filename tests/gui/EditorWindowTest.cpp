// The editor in a real window on the test display: its scale against the display it lands on,
// and the keyboard focus that makes the undo keys work without a click.
#include "support/EditorWindowFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "editor/EditorSize.h"

namespace
{
TEST_F (EditorWindow, KeepsTheScaleTheDisplayCanHoldPastTheDeferredCheck)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    // 1113 x 669 on the usual 1280 x 1024 test display; 742 x 446 when the suite runs on a
    // display too small for it (see tests/CMakeLists.txt).
    const float expectedScale = EditorSize::fitsUserArea (1.5f, display->userArea) ? 1.5f : 1.0f;
    const auto expected = EditorSize::scaledSize (expectedScale);

    folders.saveScaleText ("1.5");
    openEditor();
    EXPECT_EQ (editor->getWidth(), expected.x);
    showOnDesktop();

    // The check runs 300 ms after the window appears.
    ASSERT_TRUE (dispatchUntilTimersHaveRun (300, 700)) << "the check after the window appeared never ran";
    EXPECT_EQ (editor->getWidth(), expected.x);
    EXPECT_EQ (editor->getHeight(), expected.y);
    EXPECT_FLOAT_EQ (editor->appliedScale(), expectedScale);
    EXPECT_FLOAT_EQ (TestAccess::scalingManager (*editor).scale, 1.5f) << "the saved choice stays for a larger display";
}

TEST_F (EditorWindow, UndoKeyWorksWithoutAClickOnceTheSplashIsGone)
{
    openEditor();
    editor->changeParameter (HostParameter::speed, false, true, -4.0f);
    showOnDesktop();

    auto& screen = root().getRealtimeScreen();
    EXPECT_FALSE (screen.isShowing()) << "the splash covers start-up";

    TestAccess::sharedState (processor).isStartupPending.store (false);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return screen.isShowing() && screen.hasKeyboardFocus (false); }));

    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FLOAT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -4.0f);

    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::shiftModifier, 0))) << "passed on to the host";
}
} // namespace
