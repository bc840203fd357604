#include "engine/GainStage.h"
#include "engine/RealtimeManager.h"
#include "processor/PluginProcessor.h"

#include "support/RealtimeGuard.h"
#include "support/TestStretchers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr int32_t testLatency = 123;
    constexpr int32_t limiterLookaheadAt48k = 240; // 5 ms

    void setParameter (juce::RangedAudioParameter* parameter, float value)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // A processor with an engine that runs the ramp resampler, and a stereo ramp as input.
    struct EngineHarness
    {
        explicit EngineHarness (RealtimeManager::StretcherFactory factory = {})
            : engine (processor, factory ? std::move (factory) : [this] (uint32_t seed)
            {
                seedUsed = seed;
                auto unit = std::make_unique<RampResampler> (testLatency);
                stretcher = unit.get();
                return unit;
            })
        {
        }

        void prepare (float sampleRate, int blockSize)
        {
            processor.sampleRate.store (sampleRate);
            processor.numChannels.store (2);
            processor.maxBlockSize.store (blockSize);
            engine.prepare();
        }

        juce::AudioBuffer<float> nextRamp (int numSamples)
        {
            juce::AudioBuffer<float> block (2, numSamples);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < numSamples; ++i)
                    block.setSample (c, i, (c == 0 ? 1.0f : -1.0f) * static_cast<float> (inputTime + i) * 1.0e-4f);
            inputTime += numSamples;
            return block;
        }

        void run (juce::AudioBuffer<float>& block)
        {
            engine.update();
            engine.process (block);
        }

        void runBlocks (int count, int blockSize)
        {
            for (int i = 0; i < count; ++i)
            {
                auto block = nextRamp (blockSize);
                run (block);
            }
        }

        PluginProcessor processor;
        RampResampler* stretcher = nullptr;
        uint32_t seedUsed = 0;
        RealtimeManager engine;
        int64_t inputTime = 1;
    };
} // namespace

struct ModeCase
{
    const char* name;
    int32_t mode;
    float speed, pitch, stretch;
    float expectedRatio, expectedSemitones;
};

class RealtimeManagerModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P (RealtimeManagerModes, HandsTheStretcherTheRatioAndPitchOfTheMode)
{
    const auto& mode = GetParam();
    EngineHarness harness;
    harness.processor.playbackMode.store (mode.mode);
    setParameter (harness.processor.speedParameter, mode.speed);
    setParameter (harness.processor.pitchParameter, mode.pitch);
    setParameter (harness.processor.stretchParameter, mode.stretch);
    harness.prepare (44100.0f, 512);

    EXPECT_EQ (harness.seedUsed, 1592612839u);
    EXPECT_NEAR (harness.engine.ratio.load(), mode.expectedRatio, 1e-4);
    EXPECT_NEAR (harness.engine.semitones.load(), mode.expectedSemitones, 1e-4);
    EXPECT_NEAR (harness.stretcher->ratio, mode.expectedRatio, 1e-4);
    EXPECT_NEAR (harness.stretcher->semitones, mode.expectedSemitones, 1e-4);

    // A change while running reaches the stretcher before the next block.
    setParameter (harness.processor.pitchParameter, mode.pitch + 1.0f);
    harness.engine.update();
    EXPECT_NEAR (harness.stretcher->semitones, mode.expectedSemitones + 1.0f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P (
    PerMode, RealtimeManagerModes,
    ::testing::Values (ModeCase { "SimpleSlowestSpeed", PlaybackMode::simple, -12.0f, 3.0f, 0.6f, 2.0f, -9.0f },
                       ModeCase { "SimpleFiveSemitonesDown", PlaybackMode::simple, -5.0f, 0.0f, 1.0f, 1.33484f, -5.0f },
                       ModeCase { "ChopUsesSpeedLikeSimple", PlaybackMode::chop, -12.0f, 0.0f, 1.0f, 2.0f, -12.0f },
                       ModeCase { "StretchThreeQuarters", PlaybackMode::stretch, -12.0f, 3.0f, 0.75f, 1.33333f, 3.0f },
                       ModeCase { "StretchHalf", PlaybackMode::stretch, 0.0f, -2.0f, 0.5f, 2.0f, -2.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (RealtimeManager, ReplacesNonFiniteParametersAndClampsTheChopSmoothing)
{
    EngineHarness harness;
    auto& speed = static_cast<juce::AudioProcessorParameter&> (*harness.processor.speedParameter);
    speed.setValue (notANumber);
    ASSERT_TRUE (std::isnan (harness.processor.speedParameter->get())) << "the premise: the parameter holds a NaN";

    const std::pair<float, float> smoothing[] = { { 0.5f, 1.0f }, { 100.0f, 40.0f }, { notANumber, 6.0f }, { 12.0f, 12.0f } };
    for (const auto& [given, expected] : smoothing)
    {
        harness.processor.chopSmoothMs.store (given);
        harness.prepare (44100.0f, 512);
        EXPECT_EQ (harness.engine.chopSmoothMs.load(), expected) << given;
    }
    EXPECT_EQ (harness.engine.speedSemitones.load(), 0.0f);
    EXPECT_EQ (harness.engine.ratio.load(), 1.0f);
}

class RealtimeManagerUnusableRate : public ::testing::TestWithParam<float> {};

TEST_P (RealtimeManagerUnusableRate, StaysUnbuiltAndPassesAudioUntilTheRateIsUsable)
{
    EngineHarness harness;
    setParameter (harness.processor.speedParameter, -12.0f);
    harness.prepare (GetParam(), 512);

    auto block = harness.nextRamp (512);
    const juce::AudioBuffer<float> input (block);
    harness.run (block);
    EXPECT_TRUE (harness.engine.isNotBuilt.load());
    EXPECT_EQ (harness.engine.reportedLatency(), 0);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (block.getSample (1, i), input.getSample (1, i));

    harness.processor.sampleRate.store (48000.0f);
    harness.engine.update();
    EXPECT_FALSE (harness.engine.isNotBuilt.load());
    EXPECT_EQ (harness.engine.reportedLatency(), testLatency + limiterLookaheadAt48k);
}

INSTANTIATE_TEST_SUITE_P (UnusableRates, RealtimeManagerUnusableRate,
                          ::testing::Values (notANumber, 0.0f, -44100.0f, std::numeric_limits<float>::infinity()));

TEST (RealtimeManager, RebuildInTheSameFormatPlaysNothingFromBeforeIt)
{
    EngineHarness harness;
    harness.prepare (44100.0f, 512);
    harness.runBlocks (4, 512);
    harness.processor.sampleRate.store (notANumber);
    harness.engine.update();
    ASSERT_TRUE (harness.engine.isNotBuilt.load());

    harness.processor.sampleRate.store (44100.0f);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    harness.run (silence);
    EXPECT_EQ (silence.getMagnitude (0, 512), 0.0f);
}

TEST (RealtimeManager, GainStageZeroesNonFiniteInputAndCutsOnlyWhenEnabled)
{
    for (const bool disabled : { false, true })
    {
        EngineHarness harness; // at speed 0 the ramp resampler passes its input unchanged
        harness.processor.disableGainReduction.store (disabled);
        harness.processor.disableLimiter.store (true); // its delay would hide the gain stage's output
        harness.prepare (44100.0f, 64);
        auto block = harness.nextRamp (64);
        block.setSample (0, 5, notANumber);
        block.setSample (1, 9, -std::numeric_limits<float>::infinity());
        const juce::AudioBuffer<float> input (block);
        harness.run (block);

        const float gain = disabled ? 1.0f : GainStage::gain;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
            {
                const float in = input.getSample (c, i);
                ASSERT_EQ (block.getSample (c, i), std::isfinite (in) ? in * gain : 0.0f) << "channel " << c << " sample " << i;
            }
    }
    EXPECT_NEAR (GainStage::gain, std::pow (10.0f, -1.5f / 20.0f), 1e-7f);
}

// A host block longer than the prepared size must sound exactly as if the host had sent it in
// prepared-size pieces, and must not make the engine allocate.
TEST (RealtimeManager, RendersAnOversizeHostBlockInPreparedSizePieces)
{
    EngineHarness whole, pieces;
    for (auto* harness : { &whole, &pieces })
    {
        setParameter (harness->processor.speedParameter, -7.0f);
        harness->prepare (44100.0f, 256);
        harness->runBlocks (10, 256);
    }

    auto big = whole.nextRamp (1000);
    whole.processor.maxBlockSize.store (1000); // the processor raises it for the larger block
    {
        RealtimeGuard guard;
        whole.run (big);
        EXPECT_EQ (guard.allocations(), 0u);
    }
    EXPECT_FALSE (whole.stretcher->outputReallocated);
    EXPECT_EQ (whole.engine.maxBlockSize.load(), 256);

    int start = 0;
    for (const int length : { 256, 256, 256, 232 })
    {
        auto piece = pieces.nextRamp (length);
        pieces.run (piece);
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (piece.getSample (0, i), big.getSample (0, start + i)) << "sample " << start + i;
        start += length;
    }
}

TEST (RealtimeManager, LagGrowsByHalfASecondPerSecondAtTheSlowestSpeed)
{
    EngineHarness harness;
    setParameter (harness.processor.speedParameter, -12.0f);
    harness.prepare (44100.0f, 512);

    const int blocksPerFiveSeconds = 5 * 44100 / 512;
    harness.runBlocks (blocksPerFiveSeconds, 512);
    EXPECT_NEAR (harness.processor.secondsBehindLive.load(), 2.5f, 0.01f);
    harness.runBlocks (blocksPerFiveSeconds, 512);
    EXPECT_NEAR (harness.processor.secondsBehindLive.load(), 5.0f, 0.01f);
    EXPECT_EQ (harness.engine.segmentCountCopy.load(), 1);
}

TEST (RealtimeManager, TransportStartEmptiesTheBacklogAndCancelsAJumpToLive)
{
    EngineHarness harness;
    setParameter (harness.processor.speedParameter, -12.0f);
    harness.prepare (44100.0f, 512);
    harness.runBlocks (100, 512);
    ASSERT_GT (harness.processor.secondsBehindLive.load(), 0.5f);

    harness.processor.forwardRequested.store (true);
    harness.processor.transportStarted.store (true);
    harness.engine.update();
    EXPECT_EQ (harness.processor.secondsBehindLive.load(), 0.0f);
    EXPECT_EQ (harness.stretcher->resets, 1);
    EXPECT_FALSE (harness.processor.transportStarted.load());
    EXPECT_FALSE (harness.processor.forwardRequested.load());

    auto block = harness.nextRamp (512);
    harness.engine.process (block);
    EXPECT_EQ (harness.engine.forwardFadeRemaining.load(), 0);
    EXPECT_NEAR (harness.processor.secondsBehindLive.load(), 256.0f / 44100.0f, 1e-6f); // only this block's surplus
}

struct ForwardCase
{
    const char* name;
    int32_t modeBefore, modeAfter;
    bool reversed, forward;
    bool expectJump, expectRestart;
};

class RealtimeManagerForward : public ::testing::TestWithParam<ForwardCase> {};

// A forward request or a change of mode jumps to live in Simple and Stretch mode; in Chop mode
// or reversed a forward request restarts playback instead, and entering Chop mode does neither.
TEST_P (RealtimeManagerForward, JumpsToLiveOrRestartsAsTheModeRequires)
{
    const auto& forward = GetParam();
    EngineHarness harness;
    setParameter (harness.processor.speedParameter, -12.0f);
    setParameter (harness.processor.stretchParameter, 0.5f);
    // Chop mode builds no backlog of its own yet, so its backlog is built in Simple mode.
    harness.processor.playbackMode.store (forward.modeBefore == PlaybackMode::chop ? PlaybackMode::simple : forward.modeBefore);
    harness.prepare (44100.0f, 512);
    harness.runBlocks (40, 512);
    harness.processor.playbackMode.store (forward.modeBefore);
    harness.runBlocks (1, 512);
    const float lagBefore = harness.processor.secondsBehindLive.load();
    const int resetsBefore = harness.stretcher->resets;

    harness.processor.playbackMode.store (forward.modeAfter);
    harness.processor.isReversed.store (forward.reversed);
    harness.processor.forwardRequested.store (forward.forward);
    harness.runBlocks (1, 512);

    EXPECT_EQ (harness.engine.forwardFadeRemaining.load() > 0, forward.expectJump);
    EXPECT_EQ (harness.stretcher->resets - resetsBefore, forward.expectRestart ? 1 : 0);
    const float lag = harness.processor.secondsBehindLive.load();
    if (forward.expectJump || forward.expectRestart)
        EXPECT_LT (lag, 0.01f);
    else
        EXPECT_GE (lag, lagBefore);
}

INSTANTIATE_TEST_SUITE_P (
    Requests, RealtimeManagerForward,
    ::testing::Values (ForwardCase { "ForwardInSimple", PlaybackMode::simple, PlaybackMode::simple, false, true, true, false },
                       ForwardCase { "ForwardInStretch", PlaybackMode::stretch, PlaybackMode::stretch, false, true, true, false },
                       ForwardCase { "SimpleToStretch", PlaybackMode::simple, PlaybackMode::stretch, false, false, true, false },
                       ForwardCase { "ChopToSimple", PlaybackMode::chop, PlaybackMode::simple, false, false, true, false },
                       ForwardCase { "ForwardInChop", PlaybackMode::chop, PlaybackMode::chop, false, true, false, true },
                       ForwardCase { "ForwardReversed", PlaybackMode::simple, PlaybackMode::simple, true, true, false, true },
                       ForwardCase { "SimpleToChop", PlaybackMode::simple, PlaybackMode::chop, false, false, false, false },
                       ForwardCase { "NoRequest", PlaybackMode::simple, PlaybackMode::simple, false, false, false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (RealtimeManager, SpinDownEngineChangesOnlyWhileNoSpinDownRuns)
{
    EngineHarness harness;
    harness.prepare (44100.0f, 512);
    EXPECT_EQ (harness.engine.activeSpindownEngine.load(), 1);

    *harness.processor.spindownParameter = true;
    harness.engine.update();
    harness.processor.spindownEngine.store (SpindownEngineKind::varispeed);
    harness.engine.update();
    EXPECT_EQ (harness.engine.activeSpindownEngine.load(), 1);

    *harness.processor.spindownParameter = false;
    harness.engine.update(); // the spin-down ends with this update
    harness.engine.update();
    EXPECT_EQ (harness.engine.activeSpindownEngine.load(), 0);
}

class RealtimeManagerRealtime : public ::testing::TestWithParam<bool> {};

// After prepare, 10,000 blocks of every kind of change: parameter moves, mode switches,
// reverse, spin-down, reverb and limiter toggles, transport restarts, forward requests and
// oversize blocks.
// The processor's fields are written outside the guard, as the host and the editor would.
TEST_P (RealtimeManagerRealtime, TenThousandBlocksOfChangesAllocateNothingAndTakeNoLock)
{
    const bool realStretcher = GetParam();
    EngineHarness harness (realStretcher ? RealtimeManager::StretcherFactory (RealtimeManager::makeStftStretcher) : nullptr);
    constexpr int prepared = 256;
    harness.prepare (48000.0f, prepared);
    juce::Random random (1234);
    juce::AudioBuffer<float> block (2, 2 * prepared);
    constexpr int32_t modes[] = { PlaybackMode::simple, PlaybackMode::chop, PlaybackMode::stretch };

    std::size_t allocations = 0, locks = 0;
    for (int i = 0; i < 10000; ++i)
    {
        setParameter (harness.processor.speedParameter, -12.0f * random.nextFloat());
        setParameter (harness.processor.pitchParameter, 24.0f * random.nextFloat() - 12.0f);
        setParameter (harness.processor.stretchParameter, 0.5f + 0.5f * random.nextFloat());
        if (i % 97 == 0)
            harness.processor.playbackMode.store (modes[(i / 97) % 3]);
        if (i % 301 == 0)
            harness.processor.isReversed.store (! harness.processor.isReversed.load());
        if (i % 211 == 0)
            *harness.processor.spindownParameter = ! harness.processor.spindownParameter->get();
        if (i % 53 == 0)
            harness.processor.disableGainReduction.store (! harness.processor.disableGainReduction.load());
        if (i % 89 == 0)
            harness.processor.UseReverb.store (! harness.processor.UseReverb.load());
        if (i % 131 == 0)
            harness.processor.ReverbType.store (harness.processor.ReverbType.load() == 1 ? 2 : 1);
        if (i % 71 == 0)
            harness.processor.disableLimiter.store (! harness.processor.disableLimiter.load());
        harness.processor.forwardRequested.store (i % 37 == 0);
        harness.processor.transportStarted.store (i % 499 == 0);
        const int length = i % 50 == 0 ? 2 * prepared : 1 + random.nextInt (prepared);
        block.setSize (2, length, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < length; ++s)
                block.setSample (c, s, random.nextFloat() - 0.5f);

        RealtimeGuard guard;
        harness.engine.update();
        harness.engine.process (block);
        allocations += guard.allocations();
        locks += guard.locks();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    if (! realStretcher)
        EXPECT_FALSE (harness.stretcher->outputReallocated);
}

INSTANTIATE_TEST_SUITE_P (Stretchers, RealtimeManagerRealtime, ::testing::Bool(),
                          [] (const auto& info) { return std::string (info.param ? "SpectralStretcher" : "RampResampler"); });
