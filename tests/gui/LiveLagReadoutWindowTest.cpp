// The live-lag readout under a real pointer: hovering explains it on the hint line.
#include "support/EditorWindowFixture.h"
#include "support/TestAccess.h"

namespace
{
// Sends button-free mouse moves straight to the editor window's peer, so the hint changes by the
// route a real pointer takes, and checks it over the readout and away from it.
class LiveLagReadoutWindow : public EditorWindow
{
protected:
    void movePointerTo (juce::Point<float> position)
    {
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {},
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
};

TEST_F (LiveLagReadoutWindow, HoverWritesTheHintAndLeavingClearsIt)
{
    TestAccess::sharedState (processor).isStartupPending.store (false);
    openEditor();
    showOnDesktop();
    auto* readout = root().getRealtimeScreen().findChildWithID ("liveLagReadout");
    ASSERT_NE (readout, nullptr);
    // The peer picks its target by position, so the readout has to be showing before the pointer
    // goes there.
    ASSERT_TRUE (dispatchMessagesUntil ([readout] { return readout->isShowing(); }));

    // The readout's own bounds start at zero; the peer needs the point in the editor's
    // coordinates.
    const auto centre = editor->getLocalArea (readout, readout->getLocalBounds().toFloat()).getCentre();
    movePointerTo (centre);
    EXPECT_EQ (editor->hint(), "How far the output is playing behind the live input. Forward catches up.");

    movePointerTo ({ 300.0f, 300.0f });
    EXPECT_EQ (editor->hint(), "");
}
} // namespace
