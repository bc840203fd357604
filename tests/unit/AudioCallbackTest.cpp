#include "support/ProcessorFixture.h"
#include "support/RealtimeGuard.h"

namespace
{
class StopFade : public ProcessorFixture
{
};

// The gains a stop applies: fadeLength/fadeLength down to 1/fadeLength, then silence, then the
// input passes through untouched. With no engine yet, "playing" output is the input itself.
TEST_F (StopFade, FadesLinearlyOverTwentyMillisecondsThenPassesInput)
{
    for (const auto [rate, fadeLength] : { std::pair { 44100.0, 882 }, std::pair { 48000.0, 960 } })
    {
        SCOPED_TRACE (rate);
        prepare (rate, 512);
        runBlock (1.0f);
        playHead->setPlaying (false);

        std::vector<float> output;
        for (int block = 0; block < 3; ++block)
        {
            runBlock (1.0f);
            output.insert (output.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 512);
        }
        for (int i = 0; i < fadeLength; ++i)
            ASSERT_FLOAT_EQ (output[(size_t) i], static_cast<float> (fadeLength - i) / static_cast<float> (fadeLength)) << i;
        for (int i = fadeLength; i < 1024; ++i)
            ASSERT_EQ (output[(size_t) i], 0.0f) << i;
        for (int i = 1024; i < 1536; ++i)
            ASSERT_EQ (output[(size_t) i], 1.0f) << i; // bit-exact pass-through

        playHead->setPlaying (true);
        runBlock (1.0f);
    }
}

TEST_F (StopFade, RestartInMidFadeEndsItAndASecondStopFadesFromFullLevel)
{
    prepare (44100.0, 512);
    runBlock (1.0f);
    playHead->setPlaying (false);
    runBlock (1.0f);
    playHead->setPlaying (true);
    runBlock (1.0f);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (0, 511), 1.0f);

    playHead->setPlaying (false);
    runBlock (1.0f);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 511), 371.0f / 882.0f);
}

TEST_F (StopFade, NeverPlayedTransportPassesInputThrough)
{
    render::FakePlayHead::Settings settings;
    prepare (44100.0, 512, 2, settings);
    playHead->setPlaying (false);
    runBlock (0.25f);
    EXPECT_EQ (buffer.getSample (0, 100), 0.25f);
    EXPECT_FALSE (processor.isPlaying.load());
}

class Snapshot : public ProcessorFixture
{
};

TEST_F (Snapshot, DetectsJumpsBeyondFourSamplesOnly)
{
    prepare (44100.0, 512);
    runBlock();
    runBlock();
    for (const auto [offset, jumps] : { std::pair { 3, false }, std::pair { 5, true }, std::pair { -5, true }, std::pair { 0, false } })
    {
        SCOPED_TRACE (offset);
        const auto expected = static_cast<int64_t> (processor.hostSamplePosition.load()) + 512;
        playHead->setSamplePosition (expected + offset);
        runBlock();
        EXPECT_EQ (processor.hostJumped.load(), jumps);
        if (jumps)
            EXPECT_DOUBLE_EQ (processor.hostLastJumpSamples.load(), offset);
    }
}

TEST_F (Snapshot, ExtrapolatesWhenTheHostGivesNoSamplePosition)
{
    prepare (44100.0, 512, 2, { 120.0, 4, 4, false, true });
    runBlock();
    runBlock();
    runBlock();
    EXPECT_FALSE (processor.hasHostSamplePosition.load());
    EXPECT_DOUBLE_EQ (processor.hostSamplePosition.load(), 1024.0);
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
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 0 });
    info.setBpm (133.0);
    info.setBarCount (1);
    EXPECT_EQ (snapshot.update (info, 512), TransportSnapshot::Edge::started);
    EXPECT_TRUE (state.transportStarted.load());
    EXPECT_EQ (state.hostTimeSignatureNumerator.load(), 4);
    EXPECT_EQ (state.hostTimeSignatureDenominator.load(), 4);
    EXPECT_DOUBLE_EQ (state.hostBarCount.load(), 1.0);

    snapshot.setBarCountOffset (-1.0); // the AAX host's count from one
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
    EXPECT_EQ (snapshot.update ({}, 512), TransportSnapshot::Edge::none);
    EXPECT_FALSE (state.isPlaying.load());
}

TEST_F (Snapshot, SampleRateDriftBelowAHundredthOfAHertzIsIgnored)
{
    prepare (44100.0, 512);
    processor.setRateAndBufferSizeDetails (44100.005, 512);
    runBlock();
    EXPECT_FLOAT_EQ (processor.sampleRate.load(), 44100.0f);
    processor.setRateAndBufferSizeDetails (44100.02, 512);
    runBlock();
    EXPECT_FLOAT_EQ (processor.sampleRate.load(), static_cast<float> (44100.02));
}

TEST_F (Snapshot, HostTempoCaptureIgnoresZeroAndKeepsTheLastTempo)
{
    prepare (44100.0, 512, 2, { 128.0, 4, 4, true, true });
    runBlock();
    EXPECT_TRUE (processor.hasHostTempo.load());
    EXPECT_FLOAT_EQ (processor.hostTempo.load(), 128.0f);
    EXPECT_TRUE (processor.hostTempoDiffers.load());

    ScriptedPlayHead silentHost;
    silentHost.info.setIsPlaying (true);
    processor.setPlayHead (&silentHost);
    runBlock();
    EXPECT_FALSE (processor.hasHostBpm.load());
    EXPECT_TRUE (processor.hasHostTempo.load());
    EXPECT_FLOAT_EQ (processor.hostTempo.load(), 128.0f);
    processor.setPlayHead (playHead.get());
}

TEST_F (Snapshot, TheCallbackTakesNoLockAndAllocatesNothing)
{
    prepare (44100.0, 512);
    RealtimeGuard guard;
    for (int block = 0; block < 200; ++block)
    {
        playHead->setPlaying (block % 50 < 40);
        runBlock (0.3f);
    }
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}
} // namespace
