#include "support/MessageLoop.h"
#include "support/ProcessorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "processor/StateCodec.h"
#include "processor/StateTree.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Hosts save and restore from threads of their own while the message thread edits the model and
// runs the deferred restores, and the audio thread processes. Every save must be a whole state
// that decodes, and the processor must come out of it in one piece. Run under the whole-tree
// address and thread sanitizer builds, this is where a race or a heap fault would show.
TEST (StateThreads, HostThreadsSaveAndRestoreWhileTheModelIsEditedAndAudioRuns)
{
    TestHost host;
    host.prepare (44100.0, 256);

    std::vector<juce::MemoryBlock> states;
    for (const auto& [name, speed, mode] : { std::tuple { "Slow chop", -12.0f, PlaybackMode::chop },
                                             std::tuple { "Stretched", 0.0f, PlaybackMode::stretch } })
    {
        PluginProcessor source;
        render::floatParameter (source, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (source, HostParameter::speed)->convertTo0to1 (speed));
        TestAccess::sharedState (source).playbackMode.store (mode);
        TestAccess::sharedState (source).presetName.store (name);
        states.push_back (StateCodec::encode (source.createPluginStateTree()));
    }

    std::atomic<bool> audioRuns { true };
    std::thread audio ([&] {
        while (audioRuns)
            host.runSineBlock();
    });

    constexpr int rounds = 150;
    std::atomic<int> hostsDone { 0 }, undecodable { 0 };
    std::vector<std::thread> hosts;
    for (int h = 0; h < 2; ++h)
        hosts.emplace_back ([&, h] {
            for (int round = 0; round < rounds; ++round)
            {
                const auto& state = states[static_cast<size_t> ((round + h) % 2)];
                host.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                juce::MemoryBlock saved;
                host.processor.getStateInformation (saved);
                const auto tree = StateCodec::decode (saved.getData(), saved.getSize());
                if (! tree.getChildWithName (StateIds::ParameterState).isValid() || ! tree.getChildWithName (StateIds::InternalState).isValid())
                    ++undecodable;
            }
            ++hostsDone;
        });

    // The message thread: edits as the editor makes them, and the messages the hosts cause.
    auto& p = host.processor;
    for (int edit = 0; hostsDone < 2 && edit < 20000; ++edit)
    {
        TestAccess::sharedState (p).disableLimiter.store (edit % 2 == 0);
        TestAccess::sharedState (p).chopLengthId.store (edit % 9);
        TestAccess::sharedState (p).presetName.store ("Edit " + juce::String (edit));
        TestAccess::sharedState (p).isPresetDirty.store (true);
        p.refreshSerializedInternalState();
        render::floatParameter (p, HostParameter::pitch)->setValueNotifyingHost (static_cast<float> (edit % 7) / 6.0f);
        if (edit % 10 == 0)
        {
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
        }
        TestHost::pumpMessages (1);
    }
    for (auto& thread : hosts)
        thread.join();
    EXPECT_TRUE (dispatchPostedMessages()) << "the hosts' last restore never reached the message thread";
    audioRuns = false;
    audio.join();

    EXPECT_EQ (hostsDone.load(), 2);
    EXPECT_EQ (undecodable.load(), 0);

    // Whatever restore won, the processor saves and restores a whole state again.
    juce::MemoryBlock finalState;
    p.getStateInformation (finalState);
    PluginProcessor copy;
    copy.setStateInformation (finalState.getData(), static_cast<int> (finalState.getSize()));
    EXPECT_TRUE (copy.createPluginStateTree().isEquivalentTo (p.createPluginStateTree()));
}
} // namespace
