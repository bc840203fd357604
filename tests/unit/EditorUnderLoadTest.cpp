// Edits made through the editor while the audio thread plays: the audio thread sees only
// atomics and parameter values, and the state a host saves from another thread keeps up.
#include "support/EditorFixture.h"
#include "render/HostParameterAccess.h"
#include "support/RealtimeGuard.h"

#include "processor/StateCodec.h"

#include <thread>

namespace
{
// The test's own thread plays the user with random edits, a second thread plays the audio, and a
// short-lived third one saves the state as a host would.
class EditorUnderLoad : public EditorFixture
{
protected:
    void randomEdit (juce::Random& random)
    {
        auto& e = *editor;
        const auto between = [&random] (float low, float high) { return low + random.nextFloat() * (high - low); };
        // Eight equally likely actions. The parameter values reach past those a drag produces
        // below, for example -14 to 2 for the speed against -12 to 0, and the two flags are random
        // as well.
        switch (random.nextInt (8))
        {
            case 0: e.changeParameter (HostParameter::speed, random.nextBool(), random.nextBool(), between (-14.0f, 2.0f)); break;
            case 1: e.changeParameter (HostParameter::pitch, random.nextBool(), random.nextBool(), between (-14.0f, 14.0f)); break;
            case 2: e.changeParameter (HostParameter::stretch, random.nextBool(), random.nextBool(), between (0.4f, 1.1f)); break;
            // nextInt (4) gives 0 to 3, which matches the four modes listed. The array and the
            // bound must change together.
            case 3: e.changePlaybackMode (std::array { 1, 2, 4, 5 }[(size_t) random.nextInt (4)]); break;
            case 4: e.toggleHardLimiter(); break;
            case 5: dragPitchOrSpeed (random.nextBool(), random); break;
            // Undo and redo are called whether or not there is a step to take, so an empty history
            // is exercised too.
            case 6: e.undo(); break;
            default: e.redo(); break;
        }
    }

    void dragPitchOrSpeed (bool speed, juce::Random& random)
    {
        auto& e = *editor;
        const auto which = speed ? HostParameter::speed : HostParameter::pitch;
        e.beginParameterDrag (which);
        // The count starts at 0 to 5 and the loop includes 0, so each drag has one to six previews
        // between its beginning and its commit.
        for (int i = random.nextInt (6); i >= 0; --i)
            e.previewParameter (which, speed ? -12.0f * random.nextFloat() : 24.0f * random.nextFloat() - 12.0f);
        e.commitParameterDrag (which);
    }

    // The state as a host saving from a thread of its own receives it.
    juce::ValueTree stateSavedFromAnotherThread()
    {
        juce::MemoryBlock block;
        std::thread saver ([&] { processor.getStateInformation (block); });
        // The join makes the block complete and visible to this thread before it is decoded.
        saver.join();
        return StateCodec::decode (block.getData(), block.getSize());
    }
};

TEST_F (EditorUnderLoad, AudioThreadTakesNoLockAndAllocatesNothingWhileTheUserEdits)
{
    host.prepare (44100.0, 512);
    host.playHead->setPlaying (true);
    openEditor();

    std::atomic<bool> audioDone { false };
    // Plain numbers are enough here: the audio thread writes them before it ends and they are read
    // only after the join. audioDone is atomic because the edit loop polls it meanwhile.
    std::size_t allocations = 0, locks = 0;
    std::thread audio ([&] {
        RealtimeGuard guard;
        for (int block = 0; block < 2000; ++block)
            host.runSineBlock();
        allocations = guard.allocations();
        locks = guard.locks();
        audioDone = true;
    });

    // The fixed seed gives the same sequence of edits on every run, though how many are made and
    // how they fall between the blocks depends on timing.
    juce::Random random (20261216);
    int edits = 0;
    // Makes at least 500 edits and goes on until the last block is done, so that the audio thread
    // never plays without edits alongside.
    for (; edits < 500 || ! audioDone; ++edits)
    {
        randomEdit (random);
        // Every eighth edit lets the message loop run, so that work posted by the edits gets its
        // turn during the run.
        if (edits % 8 == 0)
            TestHost::pumpMessages (1);
    }
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    // Nothing is refreshed by hand before saving. What the other thread receives must already
    // match trees built here from the live state.
    const auto saved = stateSavedFromAnotherThread();
    EXPECT_TRUE (saved.getChildWithName (StateIds::InternalState).isEquivalentTo (processor.createInternalStateTree()));
    EXPECT_TRUE (saved.getChildWithName (StateIds::ParameterState).isEquivalentTo (processor.createParameterStateTree()));
}
} // namespace
