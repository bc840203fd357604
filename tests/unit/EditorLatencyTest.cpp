// Edits that change the latency reach the host at once, while stopped and before any further
// block, by the same road as the host's own parameter changes.
#include "support/EditorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

namespace
{
// The host is prepared at a known rate before the editor opens and no test runs a block, so a
// changed latency can only come from the edit itself.
class EditorLatency : public EditorFixture
{
protected:
    void SetUp() override
    {
        host.prepare (44100.0, 512);
        openEditor();
    }
};

TEST_F (EditorLatency, SpeedAndLimiterEditsReportTheNewLatencyWithoutAudio)
{
    // The starting value is 5292 for the stretcher plus 220 for the limiter. The two parts show up
    // separately below.
    EXPECT_EQ (processor.getLatencySamples(), 5512);

    editor->changeParameter (HostParameter::speed, false, true, -12.0f);
    EXPECT_EQ (processor.getLatencySamples(), 8158) << "the stretcher's 7938 plus the limiter's 220";

    editor->toggleHardLimiter();
    EXPECT_EQ (processor.getLatencySamples(), 7938);

    // The undo takes back the speed but not the limiter toggle: 5292 is the stretcher at speed 0
    // without the limiter's 220. Had the toggle been undone as well, the result would be 5512.
    ASSERT_TRUE (TestAccess::undoManager (*editor).undo());
    EXPECT_EQ (processor.getLatencySamples(), 5292);
}

TEST_F (EditorLatency, EditAndHostAutomationReportTheSameLatency)
{
    editor->changeParameter (HostParameter::stretch, false, true, 0.5f);
    editor->changePlaybackMode (PlaybackMode::stretch);
    const int afterEdits = processor.getLatencySamples();

    // One undo for each of the two edits above. Without them the host's road would start from a
    // state that already holds both changes, and would prove nothing.
    TestAccess::undoManager (*editor).undo();
    TestAccess::undoManager (*editor).undo();
    TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::stretch);
    // Hosts set parameters as values from 0 to 1, so the stretch of 0.5 is converted to that range
    // first.
    render::floatParameter (processor, HostParameter::stretch)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::stretch)->convertTo0to1 (0.5f));
    processor.refreshSerializedInternalState();
    EXPECT_EQ (processor.getLatencySamples(), afterEdits);
    // The equality above would also hold if neither road changed anything, so the result must
    // differ from the starting latency too.
    EXPECT_NE (afterEdits, 5512);
}
} // namespace
