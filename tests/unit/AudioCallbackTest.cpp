/*
 * Drives the whole audio processor block by block, as a host would, and checks how it follows the
 * transport. The fade tests run two identical processors in step and divide their outputs to
 * recover the gain of each sample. The snapshot tests change what the play head reports and read
 * the result from the processor's shared state, except for one that calls the snapshot object
 * directly. The remaining tests check that the callback neither locks nor allocates, and how a
 * stand-alone build behaves without a play head.
 */
#include "support/ProcessorFixture.h"
#include "support/RealtimeGuard.h"

namespace
{
// The stopped processor's output is its still-playing twin's output times the fade gains:
// fadeLength/fadeLength down to 1/fadeLength, then silence; after that the input passes
// through untouched and the engine rests.
class StopFade : public ::testing::Test
{
protected:
    // Sixteen blocks of 512 are 8192 samples. Both processors get the same history, so any later
    // difference comes only from the transport change a test makes.
    void prepareBoth (double rate)
    {
        stopping.prepare (rate, 512);
        twin.prepare (rate, 512);
        for (int block = 0; block < 16; ++block) // past the stretcher's latency
            runBoth();
    }

    // The two must always advance together: a block run on one alone would shift them apart, and
    // the sample-by-sample ratio would mean nothing.
    void runBoth()
    {
        stopping.runSineBlock();
        twin.runSineBlock();
    }

    // Returns 512 gains per block, taken from the second channel. Both buffers hold only the
    // latest block, so the ratios are collected before the next one runs.
    std::vector<float> gainsOverBlocks (int blocks)
    {
        std::vector<float> gains;
        for (int block = 0; block < blocks; ++block)
        {
            runBoth();
            for (int i = 0; i < 512; ++i)
            {
                const float reference = twin.buffer.getSample (1, i);
                // Near a zero crossing the division would magnify rounding errors, so a reference
                // of 0.001 or less gives NaN, which marks the gain as unknown and keeps the index
                // in step with the sample.
                gains.push_back (std::abs (reference) > 1.0e-3f ? stopping.buffer.getSample (1, i) / reference : std::nanf (""));
            }
        }
        return gains;
    }

    // The gains must hold at least from + fadeLength entries. For a fade of 882 samples, sample 0
    // has gain 1, sample 441 has 0.5 and sample 881 has 1/882. Unknown gains are skipped.
    static void expectFade (const std::vector<float>& gains, size_t from, int fadeLength)
    {
        for (int i = 0; i < fadeLength; ++i)
        {
            if (! std::isnan (gains[from + (size_t) i]))
            {
                ASSERT_NEAR (gains[from + (size_t) i], static_cast<float> (fadeLength - i) / static_cast<float> (fadeLength), 1.0e-4f) << i;
            }
        }
    }

    TestHost stopping, twin;
};

TEST_F (StopFade, FadesLinearlyOverTwentyMillisecondsThenPassesInput)
{
    // Twenty milliseconds are 0.02 * 44100 = 882 samples and 0.02 * 48000 = 960.
    for (const auto& [rate, fadeLength] : { std::pair { 44100.0, 882 }, std::pair { 48000.0, 960 } })
    {
        SCOPED_TRACE (rate);
        prepareBoth (rate);
        // Only one of the two stops; the twin plays on as the reference.
        stopping.playHead->setPlaying (false);
        // Two blocks give 1024 samples, enough for the longer fade of 960 and some silence after
        // it.
        const auto gains = gainsOverBlocks (2);
        expectFade (gains, 0, fadeLength);
        // The buffer now holds only the second block, so sample 882 of the sequence is found at
        // 370. This works because both fades end after the first block.
        for (size_t i = (size_t) fadeLength; i < 1024; ++i)
            ASSERT_EQ (stopping.buffer.getSample (1, static_cast<int> (i - 512)), 0.0f) << i;

        stopping.runBlock (0.375f);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (stopping.buffer.getSample (0, i), 0.375f) << i; // bit-exact pass-through
    }
}

// Both processors stop and restart together here, so the twin still has the same history when it
// serves as the reference for the second fade. One block covers 512 of the 882 fade samples, which
// puts the restart in the middle of it.
TEST_F (StopFade, RestartInMidFadeEndsItAndASecondStopFadesFromFullLevel)
{
    prepareBoth (44100.0);
    stopping.playHead->setPlaying (false);
    twin.playHead->setPlaying (false);
    runBoth();
    stopping.playHead->setPlaying (true);
    twin.playHead->setPlaying (true);
    for (int block = 0; block < 16; ++block)
        runBoth();
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (stopping.buffer.getSample (0, i), twin.buffer.getSample (0, i)) << "full level after the restart";

    // Now only one stops. Its fade must start again at gain 1 and not at the level where the
    // interrupted one left off.
    stopping.playHead->setPlaying (false);
    expectFade (gainsOverBlocks (2), 0, 882);
}

class StoppedTransport : public ProcessorFixture
{
};

TEST_F (StoppedTransport, NeverPlayedTransportPassesInputThrough)
{
    render::FakePlayHead::Settings settings;
    prepare (44100.0, 512, 2, settings);
    // The transport is stopped before the first block, so there was never any playback to fade
    // out.
    playHead->setPlaying (false);
    runBlock (0.25f);
    EXPECT_EQ (buffer.getSample (0, 100), 0.25f);
    EXPECT_FALSE (processor.state().isPlaying.load());
}

class Snapshot : public ProcessorFixture
{
};

TEST_F (Snapshot, DetectsJumpsBeyondFourSamplesOnly)
{
    prepare (44100.0, 512);
    runBlock();
    runBlock();
    // Offsets of 3 and 5 lie on either side of the four-sample tolerance, and -5 shows that a
    // backward jump counts too.
    for (const auto& [offset, jumps] : { std::pair { 3, false }, std::pair { 5, true }, std::pair { -5, true }, std::pair { 0, false } })
    {
        SCOPED_TRACE (offset);
        // The expected position is worked out afresh each time, because the offset of the previous
        // round has moved the base. From a published position of 1024, an offset of 5 reports 1541
        // where 1536 was expected.
        const auto expected = static_cast<int64_t> (processor.state().hostSamplePosition.load()) + 512;
        playHead->setSamplePosition (expected + offset);
        runBlock();
        EXPECT_EQ (processor.state().hostJumped.load(), jumps);
        if (jumps)
        {
            EXPECT_DOUBLE_EQ (processor.state().hostLastJumpSamples.load(), offset);
        }
    }
}

TEST_F (Snapshot, ExtrapolatesWhenTheHostGivesNoSamplePosition)
{
    // The fourth setting withholds the sample position. The count then starts at 0 and grows by
    // the block length, so the third block begins at 1024.
    prepare (44100.0, 512, 2, { 120.0, 4, 4, false, true });
    runBlock();
    runBlock();
    runBlock();
    EXPECT_FALSE (processor.state().hasHostSamplePosition.load());
    EXPECT_DOUBLE_EQ (processor.state().hostSamplePosition.load(), 1024.0);
}

// A play head whose every reported value the test chooses.
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

TEST (TransportSnapshotAlone, PublishesMetreTempoAndBarsAsTheHostGivesThem)
{
    SharedStateBlock state;
    TransportSnapshot snapshot (state);
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    // A denominator of zero makes the whole metre unusable: 4/4 is published, not 7/4.
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 0 });
    info.setBpm (133.0);
    info.setBarCount (1);
    EXPECT_EQ (snapshot.update (info, 512), TransportSnapshot::Edge::started);
    EXPECT_TRUE (state.transportStarted.load());
    EXPECT_EQ (state.hostTimeSignatureNumerator.load(), 4);
    EXPECT_EQ (state.hostTimeSignatureDenominator.load(), 4);
    EXPECT_DOUBLE_EQ (state.hostBarCount.load(), 1.0);

    snapshot.setBarCountOffset (-1.0); // the AAX host's count from one
    // An unusable tempo clears the flag but leaves the last good value of 133 in place. Positions
    // that are not finite are reported as absent.
    info.setBpm (0.0);
    info.setPpqPosition (std::numeric_limits<double>::quiet_NaN());
    info.setPpqPositionOfLastBarStart (std::numeric_limits<double>::infinity());
    EXPECT_EQ (snapshot.update (info, 512), TransportSnapshot::Edge::none);
    EXPECT_DOUBLE_EQ (state.hostBarCount.load(), 0.0);
    EXPECT_FALSE (state.hasHostBpm.load());
    EXPECT_DOUBLE_EQ (state.hostBpm.load(), 133.0);
    EXPECT_FALSE (state.hasHostPpqPosition.load());
    EXPECT_FALSE (state.hasHostBarStartPpq.load());

    info.setIsPlaying (false);
    EXPECT_EQ (snapshot.update (info, 512), TransportSnapshot::Edge::stopped);
    // An empty report counts as not playing. Since the transport has already stopped, it gives no
    // second stop edge.
    EXPECT_EQ (snapshot.update ({}, 512), TransportSnapshot::Edge::none);
    EXPECT_FALSE (state.isPlaying.load());
}

TEST_F (Snapshot, SampleRateDriftBelowAHundredthOfAHertzIsIgnored)
{
    prepare (44100.0, 512);
    processor.setRateAndBufferSizeDetails (44100.005, 512);
    runBlock();
    EXPECT_FLOAT_EQ (processor.state().sampleRate.load(), 44100.0f);
    // A change of 0.005 Hz is ignored, one of 0.02 Hz is adopted. Near 44100 a float moves in
    // steps of 1/256, so the new rate lies five steps away, just beyond the four that the
    // comparison below tolerates.
    processor.setRateAndBufferSizeDetails (44100.02, 512);
    runBlock();
    EXPECT_FLOAT_EQ (processor.state().sampleRate.load(), static_cast<float> (44100.02));
}

TEST_F (Snapshot, HostTempoCaptureIgnoresZeroAndKeepsTheLastTempo)
{
    prepare (44100.0, 512, 2, { 128.0, 4, 4, true, true });
    runBlock();
    EXPECT_TRUE (processor.state().hasHostTempo.load());
    EXPECT_FLOAT_EQ (processor.state().hostTempo.load(), 128.0f);
    EXPECT_TRUE (processor.state().hostTempoDiffers.load());

    ScriptedPlayHead host;
    host.info.setIsPlaying (true);
    processor.setPlayHead (&host);
    runBlock(); // no tempo at all
    EXPECT_FALSE (processor.state().hasHostBpm.load());
    EXPECT_TRUE (processor.state().hasHostTempo.load());
    EXPECT_FLOAT_EQ (processor.state().hostTempo.load(), 128.0f);

    // A tempo beyond what a float holds would become infinite; like a non-finite one it is no tempo.
    for (const double absurd : { 1.0e39, std::numeric_limits<double>::infinity() })
    {
        host.info.setBpm (absurd);
        runBlock();
        EXPECT_FLOAT_EQ (processor.state().hostTempo.load(), 128.0f) << absurd;
    }
    // The processor outlives the local play head, so the fixture's own is put back before that one
    // goes out of scope.
    processor.setPlayHead (playHead.get());
}

TEST_F (Snapshot, TheCallbackTakesNoLockAndAllocatesNothing)
{
    prepare (44100.0, 512);
    // Created after prepare, so that the set-up's own allocations are not counted.
    RealtimeGuard guard;
    for (int block = 0; block < 200; ++block)
    {
        // Each round of 50 blocks plays for 40 and rests for 10. The 5120 resting samples outlast
        // the 882 of the fade, so four rounds cover starting, playing, fading out and resting.
        playHead->setPlaying (block % 50 < 40);
        runBlock (0.3f);
    }
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}
} // namespace

namespace
{
// A stand-alone build has no host transport; it must treat live input as playing.
TEST (StandaloneTransport, RunsTheEngineWithoutAPlayHead)
{
    // The type applies to processors constructed after the call, so it is set before the first and
    // put back before the second. Apart from it the two are treated alike, and neither is given a
    // play head.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    PluginProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    PluginProcessor pluginWithoutHostTransport;

    for (auto* p : { &standalone, &pluginWithoutHostTransport })
    {
        p->setRateAndBufferSizeDetails (44100.0, 512);
        p->prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        p->processBlock (buffer, midi);
    }
    EXPECT_TRUE (standalone.state().isPlaying.load());
    EXPECT_FALSE (standalone.state().transportStarted.load()); // the start edge was consumed by the engine
    EXPECT_FALSE (pluginWithoutHostTransport.state().isPlaying.load());
}
} // namespace
