#include "support/ProcessorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "ServicesTestSupport.h"
#include "support/MessageLoop.h"
#include "processor/StateCodec.h"

#include <cstddef>
#include <new>
#include <thread>
#include <vector>

namespace
{
using Set = juce::AudioChannelSet;

TEST (Processor, FreshInstanceHasTheDocumentedDefaults)
{
    PluginProcessor p;
    EXPECT_EQ (p.state().presetName.load(), "Default Preset");
    EXPECT_FALSE (p.state().isPresetDirty.load());
    EXPECT_EQ (p.state().playbackMode.load(), 1);
    EXPECT_EQ (p.state().chopLengthId.load(), 5);
    EXPECT_FLOAT_EQ (p.state().chopSmoothMs.load(), 6.0f);
    EXPECT_EQ (p.state().spindownEngine.load(), 1);
    EXPECT_FLOAT_EQ (p.state().originalTempo.load(), 120.0f);
    EXPECT_EQ (p.state().originalKey.load(), 0);
    EXPECT_EQ (p.state().ReverbType.load(), 1);
    EXPECT_FALSE (p.state().UseReverb.load() || p.state().disableGainReduction.load() || p.state().disableLimiter.load() || p.state().isReversed.load());
    EXPECT_TRUE (p.state().isReady.load());
    EXPECT_TRUE (p.state().isStartupPending.load());
    EXPECT_TRUE (p.state().hostTempoDiffers.load()); // before any block, although both tempos read 120

    EXPECT_FLOAT_EQ (render::floatParameter (p, HostParameter::speed)->get(), 0.0f);
    EXPECT_FLOAT_EQ (render::floatParameter (p, HostParameter::pitch)->get(), 0.0f);
    EXPECT_FALSE (render::toggleParameter (p, HostParameter::spindown)->get());
    EXPECT_FLOAT_EQ (render::floatParameter (p, HostParameter::stretch)->get(), 1.0f);
    EXPECT_EQ (p.getName(), "Veltrune Lowtide");
}

// On a machine where the plug-in never ran, the first instance a host loads sets up the
// per-user settings file, before any window opens.
TEST (Processor, FirstInstanceCreatesTheUserSettingsFile)
{
    const ServicesTestSupport::TemporaryFolder home;
    const ServicesTestSupport::ScopedEnvironmentVariable homeVariable { "HOME", home.folder.getFullPathName().toStdString() };
    const ServicesTestSupport::ScopedEnvironmentVariable noXdgConfig { "XDG_CONFIG_HOME", std::nullopt };

    const PluginProcessor p;
    const auto files = home.folder.findChildFiles (juce::File::findFiles, true);
    ASSERT_EQ (files.size(), 1);
    EXPECT_GT (files[0].getSize(), 0);
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::stereo(), Set::disabled(), false },
    };
    PluginProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

class StartupStep : public ProcessorFixture
{
protected:
    void restoreOriginalTempo (float tempo)
    {
        TestAccess::sharedState (processor).originalTempo.store (tempo);
        processor.refreshSerializedInternalState();
    }
};

TEST_F (StartupStep, AdoptsTheHostTempoSeenBeforeItRuns)
{
    prepare (44100.0, 512, 2, { 97.0, 4, 4, true, true });
    restoreOriginalTempo (140.0f);
    runBlock();
    processor.finishStartup();

    EXPECT_FLOAT_EQ (processor.state().originalTempo.load(), 97.0f);
    EXPECT_FALSE (processor.state().hostTempoDiffers.load());
    EXPECT_FALSE (processor.state().isStartupPending.load());
    EXPECT_FALSE (processor.isStartupTickerRunning());
}

TEST_F (StartupStep, KeepsTheRestoredTempoWhenTheHostGivesNone)
{
    prepare (44100.0, 512, 2, { 97.0, 4, 4, true, false });
    restoreOriginalTempo (140.0f);
    const auto counterBefore = processor.state().stateChangeCounter.load();
    runBlock();
    processor.finishStartup();

    EXPECT_FLOAT_EQ (processor.state().originalTempo.load(), 140.0f);
    EXPECT_FALSE (processor.state().isStartupPending.load());
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counterBefore);
}

TEST (ProcessorLifetime, TheStartUpStepRunsOnceOnItsOwn)
{
    // Its ticker calls it a second after construction, on the message thread, and stops.
    PluginProcessor processor;
    ASSERT_TRUE (processor.state().isStartupPending.load());
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return ! processor.state().isStartupPending.load(); }));
    EXPECT_FALSE (processor.isStartupTickerRunning());
}

// A host may build the processor off the message thread, whose timers then tick while the
// constructor goes on: a tick may come as soon as its ticker starts, and reads the parameters and
// the model. So no ticker may start before the processor is ready.
namespace readyAtStarts
{
    const PluginProcessor* beingBuilt = nullptr;
    std::vector<bool> seen;

    void record() { seen.push_back (beingBuilt->state().isReady.load()); }

    struct Watching
    {
        Watching() { MessageThreadTicker::watchStarts (record); }
        ~Watching() { MessageThreadTicker::watchStarts (nullptr); }
    };
} // namespace readyAtStarts

TEST (ProcessorLifetime, NoTickerStartsBeforeTheProcessorIsReady)
{
    alignas (PluginProcessor) std::byte storage[sizeof (PluginProcessor)];
    readyAtStarts::beingBuilt = std::launder (reinterpret_cast<const PluginProcessor*> (storage));
    readyAtStarts::seen.clear();
    PluginProcessor* processor = nullptr;
    {
        const readyAtStarts::Watching watching;
        processor = new (storage) PluginProcessor();
    }

    ASSERT_FALSE (readyAtStarts::seen.empty()) << "the processor's tickers were not watched starting";
    for (std::size_t start = 0; start < readyAtStarts::seen.size(); ++start)
        EXPECT_TRUE (readyAtStarts::seen[start]) << "ticker " << start << " started while the processor was being built";
    processor->~PluginProcessor();
}

TEST (ProcessorLifetime, MessagesPostedBeforeDestructionDoNothingAfterIt)
{
    alignas (PluginProcessor) std::byte storage[sizeof (PluginProcessor)];
    auto* processor = new (storage) PluginProcessor();

    // Off the message thread both a restore and a refresh post work to the message thread.
    const auto state = StateCodec::encode (processor->createPluginStateTree());
    std::thread host ([&] {
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        processor->refreshSerializedInternalState();
    });
    host.join();

    processor->~PluginProcessor();
    // Any member the queued messages touched now holds garbage.
    std::memset (storage, 0xa5, sizeof (storage));
    // The posted messages, and any timer of the latency reporter's period left behind.
    EXPECT_TRUE (dispatchUntilTimersHaveRun (20, 50)) << "the message loop stalled";
}
} // namespace

namespace
{
// A host may prepare on its audio thread; the latency then reaches the host from the message
// thread's timer, never from the thread that prepared.
TEST (ProcessorLatency, PreparedOffTheMessageThreadIsReportedByTheMessageThread)
{
    PluginProcessor p;
    p.setRateAndBufferSizeDetails (44100.0, 512);
    std::thread audio ([&] { p.prepareToPlay (44100.0, 512); });
    audio.join();
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_GT (p.reportedLatency(), 0);

    // The timer fires within tens of milliseconds; a loaded machine gets a generous bound.
    dispatchMessagesUntil ([&] { return p.getLatencySamples() == p.reportedLatency(); });
    EXPECT_EQ (p.getLatencySamples(), p.reportedLatency());
    EXPECT_EQ (TestAccess::lastReportedLatency (p), p.reportedLatency());
}

// The latency follows every change at once, before any audio runs: the host must know it to
// align the first playback. Prepared at 44.1 kHz, the stretcher's latency is 5292 at speed 0
// and 7938 at speed -12 (ratio 2), the limiter adds 220.
class LatencyBeforeAudio : public ProcessorFixture
{
protected:
    void SetUp() override { prepare (44100.0, 512); }

    int hostLatencyAfterPostedMessages()
    {
        EXPECT_TRUE (dispatchPostedMessages()) << "the message loop stalled";
        return processor.getLatencySamples();
    }
};

TEST_F (LatencyBeforeAudio, FollowsParameterChangesFromAnyThread)
{
    EXPECT_EQ (processor.getLatencySamples(), 5512);

    render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (-12.0f));
    EXPECT_EQ (processor.getLatencySamples(), 8158) << "a message-thread change is reported at once";

    std::thread automation ([&] { render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (0.0f)); });
    automation.join();
    dispatchMessagesUntil ([&] { return processor.getLatencySamples() == 5512; });
    EXPECT_EQ (processor.getLatencySamples(), 5512) << "a change on another thread is reported by the message thread";
}

TEST_F (LatencyBeforeAudio, FollowsModelEditsAndRestores)
{
    render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (-12.0f));

    // An edit of the model is followed by a refresh of the cached state, as every edit is.
    TestAccess::sharedState (processor).disableLimiter.store (true);
    processor.refreshSerializedInternalState();
    EXPECT_EQ (processor.getLatencySamples(), 7938);

    PluginProcessor source;
    TestAccess::sharedState (source).playbackMode.store (PlaybackMode::stretch);
    render::floatParameter (source, HostParameter::stretch)->setValueNotifyingHost (0.0f); // factor 0.5: ratio 2
    const auto state = StateCodec::encode (source.createPluginStateTree());
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (processor.getLatencySamples(), 8158);

    // A restore from a host thread applies the model on the message thread; the latency follows.
    TestAccess::sharedState (source).playbackMode.store (PlaybackMode::simple);
    TestAccess::sharedState (source).disableLimiter.store (true);
    const auto simple = StateCodec::encode (source.createPluginStateTree());
    std::thread host ([&] { processor.setStateInformation (simple.getData(), static_cast<int> (simple.getSize())); });
    host.join();
    EXPECT_EQ (hostLatencyAfterPostedMessages(), 5292);
    EXPECT_EQ (processor.engine().readouts().latency(), 5512) << "the premise: no audio has run since prepare";
}
} // namespace

