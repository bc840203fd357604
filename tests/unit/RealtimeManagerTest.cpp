#include "engine/GainStage.h"
#include "engine/RealtimeManager.h"
#include "engine/output/SerialReverbUnit.h"

#include "support/PageWaits.h"
#include "support/RealtimeGuard.h"
#include "support/TestStretchers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr int32_t testLatency = 123;
    constexpr int32_t limiterLookaheadAt48k = 240; // 5 ms

    // An engine that runs the ramp resampler, the settings and transport it is handed, and a
    // stereo ramp as input.
    struct EngineHarness
    {
        explicit EngineHarness (RealtimeManager::StretcherFactory factory = {})
            : engine (factory ? std::move (factory) : [this] (uint32_t)
            {
                auto unit = std::make_unique<RampResampler> (testLatency);
                stretcher = unit.get();
                return unit;
            })
        {
        }

        void prepare (float sampleRate, int blockSize)
        {
            settings.sampleRate = sampleRate;
            settings.numChannels = 2;
            settings.maxBlockSize = blockSize;
            engine.prepare (settings);
        }

        // One update, which consumes the one-shot requests as the processor's block does.
        void update()
        {
            engine.update (settings, transport);
            settings.transportStarted = false;
            settings.forwardRequested = false;
            transport.jumped = false;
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

        // A host playing at 120 BPM in 4/4 that reports its full bar grid, positioned at the
        // next block's first sample.
        void placeHostAt (int64_t sample)
        {
            const double ppq = static_cast<double> (sample) * 2.0 / settings.sampleRate;
            transport.reportsSamplePosition = true;
            transport.samplePosition = sample;
            transport.bpm = 120.0;
            transport.ppqPosition = ppq;
            transport.barStartPpq = std::floor (ppq / 4.0) * 4.0;
        }

        void run (juce::AudioBuffer<float>& block)
        {
            update();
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

        EngineSettings settings;
        ChopTransport transport;
        RampResampler* stretcher = nullptr;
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
    harness.settings.model.playbackMode = mode.mode;
    harness.settings.speed = mode.speed;
    harness.settings.pitch = mode.pitch;
    harness.settings.stretch = mode.stretch;
    harness.prepare (44100.0f, 512);

    EXPECT_NEAR (harness.engine.readouts().ratio.load(), mode.expectedRatio, 1e-4);
    EXPECT_NEAR (harness.engine.readouts().semitones.load(), mode.expectedSemitones, 1e-4);
    EXPECT_NEAR (harness.stretcher->ratio, mode.expectedRatio, 1e-4);
    EXPECT_NEAR (harness.stretcher->semitones, mode.expectedSemitones, 1e-4);

    // A change while running reaches the stretcher before the next block.
    harness.settings.pitch = mode.pitch + 1.0f;
    harness.update();
    EXPECT_NEAR (harness.stretcher->semitones, mode.expectedSemitones + 1.0f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P (
    PerMode, RealtimeManagerModes,
    ::testing::Values (ModeCase { "SimpleSlowestSpeed", PlaybackMode::simple, -12.0f, 3.0f, 0.6f, 2.0f, -9.0f },
                       ModeCase { "SimpleFiveSemitonesDown", PlaybackMode::simple, -5.0f, 0.0f, 1.0f, 1.33484f, -5.0f },
                       ModeCase { "ChopUsesSpeedLikeSimple", PlaybackMode::chop, -12.0f, 0.0f, 1.0f, 2.0f, -12.0f },
                       ModeCase { "StretchThreeQuarters", PlaybackMode::stretch, -12.0f, 3.0f, 0.75f, 1.33333f, 3.0f },
                       ModeCase { "StretchHalf", PlaybackMode::stretch, 0.0f, -2.0f, 0.5f, 2.0f, -2.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (RealtimeManager, ReplacesNonFiniteParametersAndClampsTheChopSmoothing)
{
    EngineHarness harness;
    harness.settings.speed = notANumber;

    const std::pair<float, float> smoothing[] = { { 0.5f, 1.0f }, { 100.0f, 40.0f }, { notANumber, 6.0f }, { 12.0f, 12.0f } };
    for (const auto& [given, expected] : smoothing)
    {
        harness.settings.model.chopSmoothMs = given;
        harness.prepare (44100.0f, 512);
        EXPECT_EQ (harness.engine.readouts().chopSmoothMs.load(), expected) << given;
    }
    EXPECT_EQ (harness.engine.readouts().speedSemitones.load(), 0.0f);
    EXPECT_EQ (harness.engine.readouts().ratio.load(), 1.0f);
}

class RealtimeManagerUnusableRate : public ::testing::TestWithParam<float> {};

TEST_P (RealtimeManagerUnusableRate, StaysUnbuiltAndPassesAudioUntilTheRateIsUsable)
{
    EngineHarness harness;
    harness.settings.speed = -12.0f;
    harness.prepare (GetParam(), 512);

    auto block = harness.nextRamp (512);
    const juce::AudioBuffer<float> input (block);
    harness.run (block);
    EXPECT_TRUE (harness.engine.readouts().isNotBuilt.load());
    EXPECT_EQ (harness.engine.readouts().latency(), 0);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (block.getSample (1, i), input.getSample (1, i));

    harness.settings.sampleRate = 48000.0f;
    harness.update();
    EXPECT_FALSE (harness.engine.readouts().isNotBuilt.load());
    EXPECT_EQ (harness.engine.readouts().latency(), testLatency + limiterLookaheadAt48k);
}

INSTANTIATE_TEST_SUITE_P (UnusableRates, RealtimeManagerUnusableRate,
                          ::testing::Values (notANumber, 0.0f, -44100.0f, std::numeric_limits<float>::infinity()));

TEST (RealtimeManager, RebuildInTheSameFormatPlaysNothingFromBeforeIt)
{
    EngineHarness harness;
    harness.prepare (44100.0f, 512);
    harness.runBlocks (4, 512);
    harness.settings.sampleRate = notANumber;
    harness.update();
    ASSERT_TRUE (harness.engine.readouts().isNotBuilt.load());

    harness.settings.sampleRate = 44100.0f;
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
        harness.settings.model.disableGainReduction = disabled;
        harness.settings.model.disableLimiter = true; // its delay would hide the gain stage's output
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

    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    GainStage::process (silence, true);
    EXPECT_TRUE (silence.hasBeenCleared());
}

// A reverb switch is judged against the setting of the previous update from the first build
// on: switched on between prepare and the first block, the room fades in; on from the start,
// it plays at once.
TEST (RealtimeManager, ReverbSwitchedOnBeforeTheFirstBlockFadesIn)
{
    constexpr int blockSize = 64;
    constexpr int fadeLength = 4410; // 0.1 s at 44.1 kHz
    for (const bool onWhenPrepared : { false, true })
    {
        EngineHarness harness; // at speed 0 the ramp resampler passes its input unchanged
        harness.settings.model.disableGainReduction = true;
        harness.settings.model.disableLimiter = true;
        harness.settings.model.ReverbType = ReverbKind::serial;
        harness.settings.model.UseReverb = onWhenPrepared;
        harness.prepare (44100.0f, blockSize);
        harness.settings.model.UseReverb = true;

        auto block = harness.nextRamp (blockSize);
        const juce::AudioBuffer<float> dry (block);
        harness.run (block);

        SerialReverbUnit reference;
        reference.prepare (44100.0, 2, blockSize);
        juce::AudioBuffer<float> wet (dry);
        reference.process (juce::dsp::AudioBlock<float> (wet));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const double wetShare = onWhenPrepared ? 1.0 : (i + 1.0) / fadeLength;
                const double expected = dry.getSample (c, i) + wetShare * (wet.getSample (c, i) - dry.getSample (c, i));
                ASSERT_NEAR (block.getSample (c, i), expected, 1e-6) << "on when prepared " << onWhenPrepared << " channel " << c << " sample " << i;
            }
    }
}

// A host block longer than the prepared size must sound exactly as if the host had sent it in
// prepared-size pieces, and must not make the engine allocate.
TEST (RealtimeManager, RendersAnOversizeHostBlockInPreparedSizePieces)
{
    EngineHarness whole, pieces;
    for (auto* harness : { &whole, &pieces })
    {
        harness->settings.speed = -7.0f;
        harness->prepare (44100.0f, 256);
        harness->runBlocks (10, 256);
    }

    auto big = whole.nextRamp (1000);
    whole.settings.maxBlockSize = 1000; // the processor raises it for the larger block
    {
        RealtimeGuard guard;
        whole.run (big);
        EXPECT_EQ (guard.allocations(), 0u);
    }
    EXPECT_FALSE (whole.stretcher->outputReallocated);
    EXPECT_EQ (whole.engine.readouts().maxBlockSize.load(), 256);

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
    harness.settings.speed = -12.0f;
    harness.prepare (44100.0f, 512);

    const int blocksPerFiveSeconds = 5 * 44100 / 512;
    harness.runBlocks (blocksPerFiveSeconds, 512);
    EXPECT_NEAR (harness.engine.readouts().secondsBehindLive.load(), 2.5f, 0.01f);
    harness.runBlocks (blocksPerFiveSeconds, 512);
    EXPECT_NEAR (harness.engine.readouts().secondsBehindLive.load(), 5.0f, 0.01f);
    EXPECT_EQ (harness.engine.readouts().segmentCountCopy.load(), 1);
}

TEST (RealtimeManager, TheAudioThreadWaitsForNoFreshPageOfTheMemoryItFills)
{
    // At the slowest speed the backlog grows by half a second of audio every second, and a first
    // spin-down fills the spin-down's queue, both into memory never written before. Unless the
    // memory ahead is kept ready from elsewhere (the processor does it on a background thread),
    // every new page of it is a page fault on the audio thread.
    struct Case
    {
        const char* memory;
        bool spinDown;
        int seconds;
        long faultsUnlessKeptAhead;
    };
    for (const auto& c : { Case { "the backlog at -12", false, 20, 100 }, Case { "the spin-down's queue", true, 4, 50 } })
        for (const bool keptAhead : { false, true })
        {
            EngineHarness harness;
            if (c.spinDown)
                harness.settings.model.spindownEngine = SpindownEngineKind::original;
            else
                harness.settings.speed = -12.0f;
            harness.prepare (48000.0f, 512);
            harness.runBlocks (100, 512); // the first blocks touch the engine's own buffers
            harness.settings.spinning = c.spinDown;

            const std::vector watched { &harness.engine.getContinuousPlayback().backlog().reservedMemory(),
                                        &harness.engine.getStftSpindown().queue().reservedMemory() };
            long faults = 0;
            for (int block = 0; block < c.seconds * 48000 / 512; ++block)
            {
                if (keptAhead && block % 10 == 0)
                    harness.engine.populateMemoryAhead();
                auto audio = harness.nextRamp (512);
                harness.update();
                const PageWaits waits (watched);
                harness.engine.process (audio);
                faults += waits.count();
            }
            if (keptAhead)
                EXPECT_EQ (faults, 0) << c.memory;
            else
                EXPECT_GT (faults, c.faultsUnlessKeptAhead) << "the measure sees the pages of " << c.memory;
        }
}

// Memory the system refuses while the engine builds: no exception leaves prepare() or update(),
// the input passes untouched, the reason is published, and the audio thread does not ask for
// the memory again at every block; the next prepare does.
TEST (RealtimeManager, MemoryRefusedWhileBuildingPassesTheInputUntilTheNextPrepare)
{
    int stretchersMade = 0;
    bool refuse = true;
    EngineHarness harness ([&] (uint32_t) -> std::unique_ptr<TimeStretchUnit>
    {
        // The first is the spin-down's own, made with the engine.
        if (++stretchersMade > 1 && refuse)
            throw std::bad_alloc();
        return std::make_unique<RampResampler> (testLatency);
    });
    harness.settings.speed = -12.0f;
    ASSERT_NO_THROW (harness.prepare (48000.0f, 512));
    EXPECT_TRUE (harness.engine.readouts().isNotBuilt.load());
    EXPECT_EQ (harness.engine.readouts().passThroughReasons.load(), PassThroughReason::engineMemory);

    for (int block = 0; block < 20; ++block)
    {
        auto audio = harness.nextRamp (512);
        const juce::AudioBuffer<float> input (audio);
        ASSERT_NO_THROW (harness.run (audio));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (audio.getSample (c, i), input.getSample (c, i));
    }
    EXPECT_EQ (stretchersMade, 2) << "asked again on the audio thread";

    refuse = false;
    harness.prepare (48000.0f, 512);
    EXPECT_FALSE (harness.engine.readouts().isNotBuilt.load());
    EXPECT_EQ (harness.engine.readouts().passThroughReasons.load(), 0u);
    harness.runBlocks (20, 512);
    EXPECT_GT (harness.engine.readouts().secondsBehindLive.load(), 0.0f);
}

TEST (RealtimeManager, TransportStartEmptiesTheBacklogAndCancelsAJumpToLive)
{
    EngineHarness harness;
    harness.settings.speed = -12.0f;
    harness.prepare (44100.0f, 512);
    harness.runBlocks (100, 512);
    ASSERT_GT (harness.engine.readouts().secondsBehindLive.load(), 0.5f);

    harness.settings.forwardRequested = true;
    harness.settings.transportStarted = true;
    harness.update();
    EXPECT_EQ (harness.engine.readouts().secondsBehindLive.load(), 0.0f);
    EXPECT_EQ (harness.stretcher->resets, 1);

    auto block = harness.nextRamp (512);
    harness.engine.process (block);
    EXPECT_EQ (harness.engine.readouts().forwardFadeRemaining.load(), 0);
    EXPECT_NEAR (harness.engine.readouts().secondsBehindLive.load(), 256.0f / 44100.0f, 1e-6f); // only this block's surplus
}

enum class Outcome
{
    keepsPlaying, // the backlog goes on growing
    jumpsToLive,  // the backlog is dropped under the jump-to-live fade
    restarts,     // stretcher, backlog and limiter start afresh
    reanchors     // the chop windows cut the backlog back (to nothing: no latency was reported)
};

struct ForwardCase
{
    const char* name;
    int32_t modeBefore, modeAfter;
    bool reversed, forward;
    Outcome expected;
};

class RealtimeManagerForward : public ::testing::TestWithParam<ForwardCase> {};

// A forward request or a change of mode jumps to live in Simple and Stretch mode; in Chop mode
// or reversed a forward request restarts playback instead, and entering Chop mode re-anchors.
// The host reports no position, so Chop mode finds no window boundary of its own.
TEST_P (RealtimeManagerForward, JumpsToLiveRestartsOrReanchorsAsTheModeRequires)
{
    const auto& forward = GetParam();
    EngineHarness harness;
    harness.settings.speed = -12.0f;
    harness.settings.stretch = 0.5f;
    harness.settings.model.playbackMode = forward.modeBefore;
    harness.prepare (44100.0f, 512);
    harness.runBlocks (40, 512);
    const float lagBefore = harness.engine.readouts().secondsBehindLive.load();
    ASSERT_GT (lagBefore, 0.1f);
    const int resetsBefore = harness.stretcher->resets;

    harness.settings.model.playbackMode = forward.modeAfter;
    harness.settings.model.isReversed = forward.reversed;
    harness.settings.forwardRequested = forward.forward;
    harness.runBlocks (1, 512);

    EXPECT_EQ (harness.engine.readouts().forwardFadeRemaining.load() > 0, forward.expected == Outcome::jumpsToLive);
    EXPECT_EQ (harness.stretcher->resets - resetsBefore, forward.expected == Outcome::restarts ? 1 : 0);
    const float lag = harness.engine.readouts().secondsBehindLive.load();
    if (forward.expected == Outcome::keepsPlaying)
        EXPECT_GE (lag, lagBefore);
    else
        EXPECT_LT (lag, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (
    Requests, RealtimeManagerForward,
    ::testing::Values (ForwardCase { "ForwardInSimple", PlaybackMode::simple, PlaybackMode::simple, false, true, Outcome::jumpsToLive },
                       ForwardCase { "ForwardInStretch", PlaybackMode::stretch, PlaybackMode::stretch, false, true, Outcome::jumpsToLive },
                       ForwardCase { "SimpleToStretch", PlaybackMode::simple, PlaybackMode::stretch, false, false, Outcome::jumpsToLive },
                       ForwardCase { "ChopToSimple", PlaybackMode::chop, PlaybackMode::simple, false, false, Outcome::jumpsToLive },
                       ForwardCase { "ForwardInChop", PlaybackMode::chop, PlaybackMode::chop, false, true, Outcome::restarts },
                       ForwardCase { "ForwardReversed", PlaybackMode::simple, PlaybackMode::simple, true, true, Outcome::restarts },
                       ForwardCase { "SimpleToChop", PlaybackMode::simple, PlaybackMode::chop, false, false, Outcome::reanchors },
                       ForwardCase { "NoRequestInChop", PlaybackMode::chop, PlaybackMode::chop, false, false, Outcome::keepsPlaying },
                       ForwardCase { "NoRequest", PlaybackMode::simple, PlaybackMode::simple, false, false, Outcome::keepsPlaying }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// With the host's bar grid at 120 BPM and "1 Bar" windows, each bar line is followed, once its
// audio has come through the stretcher (the reported latency, the limiter being off), by a cut
// back to the input that arrived at the bar line. The ramp input makes every output sample
// the input time it was made from.
TEST (RealtimeManager, ChopWindowsRestartFromEachBarLineOnceItsAudioIsThrough)
{
    constexpr int32_t reported = 1000;
    constexpr int blockSize = 512;
    constexpr int64_t bar = 88200;
    EngineHarness harness;
    harness.settings.speed = -12.0f;
    harness.settings.model.playbackMode = PlaybackMode::chop;
    harness.settings.model.disableGainReduction = true;
    harness.settings.model.disableLimiter = true;
    harness.prepare (44100.0f, blockSize);
    harness.settings.reportedLatency = reported;

    std::vector<float> output;
    for (int64_t start = 0; start < 2 * bar + 4096; start += blockSize)
    {
        harness.placeHostAt (start);
        auto block = harness.nextRamp (blockSize);
        harness.run (block);
        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    EXPECT_EQ (harness.engine.readouts().chopReanchorDelay.load(), reported);
    EXPECT_EQ (harness.engine.readouts().chopReanchorKeep.load(), 2 * reported);
    EXPECT_EQ (harness.engine.readouts().chopContentLag.load(), 0);
    const int fade = harness.engine.getChopPlayback().chopCrossfade.load();
    ASSERT_EQ (fade, 265); // the default smoothing, 6 ms

    // The ramp's value is (sample index + 1) * 1e-4; at ratio 2 output k after the cut was made
    // from input (k + 1) / 2 - 1 samples after the bar line.
    const auto inputTimeAt = [&] (int64_t sample) { return output[static_cast<size_t> (sample)] * 1.0e4f - 1.0f; };
    int64_t windowStart = 0, previousCut = 0;
    for (const int64_t barLine : { bar, 2 * bar })
    {
        const int64_t cut = barLine + reported;
        EXPECT_NEAR (inputTimeAt (cut - 1), static_cast<float> (windowStart) + (cut - previousCut) / 2.0f, 2.0f)
            << "before the cut at " << cut << " the window has fallen half behind";
        for (int64_t k = fade; k < fade + 2000; ++k)
            ASSERT_NEAR (inputTimeAt (cut + k), static_cast<float> (barLine) + (k + 1) / 2.0f - 1.0f, 0.5f) << "bar line " << barLine << ", output " << k;
        windowStart = barLine;
        previousCut = cut;
    }
}

class RealtimeManagerSpindownSwitch : public ::testing::TestWithParam<int32_t> {};

// A change of engine requested during a spin-down waits for it to end, and after the varispeed
// engine also for its 0.1 s return to the live signal (4410 samples at 44.1 kHz).
TEST_P (RealtimeManagerSpindownSwitch, EngineChangesOnlyOnceNoSpinDownRuns)
{
    const int32_t first = GetParam();
    const int32_t second = first == SpindownEngineKind::varispeed ? SpindownEngineKind::original : SpindownEngineKind::varispeed;
    // The block of the falling edge, and for the varispeed engine every block of its release.
    const int blocksBeforeSwitch = first == SpindownEngineKind::varispeed ? (4410 + 511) / 512 : 1;
    EngineHarness harness;
    harness.settings.model.spindownEngine = first;
    harness.prepare (44100.0f, 512);
    EXPECT_EQ (harness.engine.readouts().activeSpindownEngine.load(), first);

    harness.settings.spinning = true;
    harness.runBlocks (20, 512);
    harness.settings.model.spindownEngine = second;
    harness.runBlocks (1, 512);
    EXPECT_EQ (harness.engine.readouts().activeSpindownEngine.load(), first);

    harness.settings.spinning = false;
    for (int block = 0; block < blocksBeforeSwitch; ++block)
    {
        harness.runBlocks (1, 512);
        ASSERT_EQ (harness.engine.readouts().activeSpindownEngine.load(), first) << "block " << block << " of the release";
    }
    harness.runBlocks (1, 512);
    EXPECT_EQ (harness.engine.readouts().activeSpindownEngine.load(), second);
}

INSTANTIATE_TEST_SUITE_P (FromEachEngine, RealtimeManagerSpindownSwitch,
                          ::testing::Values (SpindownEngineKind::varispeed, SpindownEngineKind::original),
                          [] (const auto& testCase) { return std::string (testCase.param == SpindownEngineKind::varispeed ? "Varispeed" : "Original"); });

struct StftSpinChange
{
    const char* name;
    float tempo, speed;
    int blockSize;
};

void PrintTo (const StftSpinChange& change, std::ostream* out) { *out << change.name; }

class RealtimeManagerStftSpinChanges : public ::testing::TestWithParam<StftSpinChange> {};

// A tempo, speed or block-size change made after the engine was built reaches the STFT
// spin-down as if the engine had been built with it: the spin falls at the same pace. The tempo
// sets the length of the spin, the speed (through the time ratio) the tempo heard, below which
// the fall slows, and the rate falls once per block the unit is prepared for.
TEST_P (RealtimeManagerStftSpinChanges, ReachTheSpinDownAsIfItHadBeenBuiltWithThem)
{
    enum class When
    {
        beforeBuild,
        afterBuild,
        never
    };
    const auto rateAfterSpinning = [] (When when)
    {
        const int blockSize = GetParam().blockSize;
        EngineHarness harness;
        harness.settings.model.spindownEngine = SpindownEngineKind::original;
        harness.settings.model.originalTempo = 120.0f;
        const auto change = [&]
        {
            harness.settings.model.originalTempo = GetParam().tempo;
            harness.settings.speed = GetParam().speed;
        };
        if (when == When::beforeBuild)
            change();
        harness.prepare (44100.0f, when == When::beforeBuild ? blockSize : 512);
        if (when == When::afterBuild)
        {
            change();
            harness.prepare (44100.0f, blockSize);
        }
        harness.runBlocks (1, blockSize);
        harness.settings.spinning = true;
        harness.runBlocks (300 * 512 / blockSize, blockSize);
        return harness.engine.getStftSpindown().rate.load();
    };

    const float built = rateAfterSpinning (When::beforeBuild);
    EXPECT_EQ (rateAfterSpinning (When::afterBuild), built);
    EXPECT_NE (rateAfterSpinning (When::never), built) << "the premise: the change alters the spin";
}

INSTANTIATE_TEST_SUITE_P (Changes, RealtimeManagerStftSpinChanges,
                          ::testing::Values (StftSpinChange { "FasterTempo", 240.0f, 0.0f, 512 },
                                             StftSpinChange { "SlowestSpeed", 120.0f, -12.0f, 512 },
                                             StftSpinChange { "LongerBlocks", 120.0f, 0.0f, 2048 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

enum class SpinEvent
{
    parameterOn,   // the spin starts
    transportStart // a spin under way re-anchors
};

class RealtimeManagerVarispeedAnchor : public ::testing::TestWithParam<SpinEvent> {};

// The varispeed engine plays the block it has just recorded from its first sample, after a
// start of the spin as after a host transport start during one; from there it falls behind.
// At speed 0, without gain stage and limiter, the playback passes the ramp unchanged.
TEST_P (RealtimeManagerVarispeedAnchor, SpinReadsFromTheStartOfTheBlock)
{
    EngineHarness harness;
    harness.settings.model.spindownEngine = SpindownEngineKind::varispeed;
    harness.settings.model.disableGainReduction = true;
    harness.settings.model.disableLimiter = true;
    harness.prepare (44100.0f, 512);
    harness.runBlocks (4, 512);
    harness.settings.spinning = true;
    if (GetParam() == SpinEvent::transportStart)
    {
        harness.runBlocks (200, 512);
        harness.settings.transportStarted = true;
    }

    auto block = harness.nextRamp (512);
    const juce::AudioBuffer<float> input (block);
    harness.run (block);
    EXPECT_EQ (harness.engine.getVarispeedSpindown().getPhase(), SpindownPhase::spinning);
    EXPECT_NEAR (block.getSample (0, 0), input.getSample (0, 0), 1e-6f);
    EXPECT_LT (block.getSample (0, 511), input.getSample (0, 511)) << "the spin falls behind its input";
}

INSTANTIATE_TEST_SUITE_P (Events, RealtimeManagerVarispeedAnchor, ::testing::Values (SpinEvent::parameterOn, SpinEvent::transportStart),
                          [] (const auto& testCase) { return std::string (testCase.param == SpinEvent::parameterOn ? "ParameterOn" : "TransportStart"); });

class RealtimeManagerRealtime : public ::testing::TestWithParam<bool> {};

// After prepare, 10,000 blocks of every kind of change: parameter moves, mode switches,
// reverse, chop lengths, spin-downs with either engine (short enough at fast tempos to run to
// silence before they are switched off), tempo changes, reverb and limiter toggles, transport
// restarts and host jumps, forward requests and oversize blocks. The host reports its bar
// grid, so the chop windows cut the backlog back by what the reported latency keeps.
// The settings are changed outside the guard, as the processor would build them.
TEST_P (RealtimeManagerRealtime, TenThousandBlocksOfChangesAllocateNothingAndTakeNoLock)
{
    const bool realStretcher = GetParam();
    EngineHarness harness (realStretcher ? RealtimeManager::StretcherFactory (RealtimeManager::makeStftStretcher) : nullptr);
    constexpr int prepared = 256;
    harness.prepare (48000.0f, prepared);
    harness.settings.reportedLatency = harness.engine.readouts().latency();
    juce::Random random (1234);
    int64_t hostPosition = 0;
    std::set<int32_t> varispeedPhases;
    bool stftSilenced = false;
    int stftSpinsSilencedThenOff = 0;
    bool reanchorsKeptBacklog = false;
    juce::AudioBuffer<float> block (2, 2 * prepared);
    constexpr int32_t modes[] = { PlaybackMode::simple, PlaybackMode::chop, PlaybackMode::stretch };

    std::size_t allocations = 0, locks = 0;
    for (int i = 0; i < 10000; ++i)
    {
        harness.settings.speed = -12.0f * random.nextFloat();
        harness.settings.pitch = 24.0f * random.nextFloat() - 12.0f;
        harness.settings.stretch = 0.5f + 0.5f * random.nextFloat();
        if (i % 97 == 0)
            harness.settings.model.playbackMode = modes[(i / 97) % 3];
        if (i % 301 == 0)
            harness.settings.model.isReversed = ! harness.settings.model.isReversed;
        if (i % 211 == 0)
            harness.settings.spinning = ! harness.settings.spinning;
        if (i % 409 == 0)
            harness.settings.model.spindownEngine = harness.settings.model.spindownEngine == SpindownEngineKind::varispeed
                                                        ? SpindownEngineKind::original : SpindownEngineKind::varispeed;
        if (i % 173 == 0)
            harness.settings.model.originalTempo = 60.0f + 1500.0f * random.nextFloat();
        if (i % 113 == 0)
            harness.settings.model.chopLengthId = random.nextInt (9);
        if (i % 53 == 0)
            harness.settings.model.disableGainReduction = ! harness.settings.model.disableGainReduction;
        if (i % 89 == 0)
            harness.settings.model.UseReverb = ! harness.settings.model.UseReverb;
        if (i % 131 == 0)
            harness.settings.model.ReverbType = harness.settings.model.ReverbType == 1 ? 2 : 1;
        if (i % 71 == 0)
            harness.settings.model.disableLimiter = ! harness.settings.model.disableLimiter;
        harness.settings.forwardRequested = i % 37 == 0;
        harness.settings.transportStarted = i % 499 == 0;
        const int length = i % 50 == 0 ? 2 * prepared : 1 + random.nextInt (prepared);
        if (i % 401 == 0)
            hostPosition = random.nextInt (48000 * 8);
        harness.placeHostAt (hostPosition);
        harness.transport.jumped = i % 401 == 0;
        hostPosition += length;
        block.setSize (2, length, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < length; ++s)
                block.setSample (c, s, random.nextFloat() - 0.5f);

        {
            RealtimeGuard guard;
            harness.update();
            harness.engine.process (block);
            allocations += guard.allocations();
            locks += guard.locks();
        }
        varispeedPhases.insert (harness.engine.getVarispeedSpindown().phaseCopy.load());
        const float stftRate = harness.engine.getStftSpindown().rate.load();
        stftSilenced = stftSilenced || stftRate == 0.0f;
        if (stftSilenced && stftRate == 1.0f)
        {
            ++stftSpinsSilencedThenOff;
            stftSilenced = false;
        }
        reanchorsKeptBacklog = reanchorsKeptBacklog || (harness.engine.readouts().chopReanchorKeep.load() > 0 && harness.engine.readouts().pendingReanchorCount.load() > 0);
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_EQ (varispeedPhases.size(), 4u) << "the premise: varispeed spin-downs went through every phase";
    EXPECT_GE (stftSpinsSilencedThenOff, 1) << "the premise: STFT spin-downs fell silent and were switched off again";
    EXPECT_TRUE (reanchorsKeptBacklog) << "the premise: chop re-anchors cut the backlog back to a part of it";
    if (! realStretcher)
    {
        EXPECT_FALSE (harness.stretcher->outputReallocated);
    }
}

INSTANTIATE_TEST_SUITE_P (Stretchers, RealtimeManagerRealtime, ::testing::Bool(),
                          [] (const auto& testCase) { return std::string (testCase.param ? "SpectralStretcher" : "RampResampler"); });
