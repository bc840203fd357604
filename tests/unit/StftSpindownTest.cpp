#include "engine/StftSpindown.h"
#include "engine/StftStretcher.h"

#include "support/RealtimeGuard.h"
#include "support/TestStretchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
    // A low sample rate keeps spins short: two bars at 120 BPM last 4000 samples and the
    // crossfade 400.
    constexpr float lowSampleRate = 1000.0f;
    constexpr float crossfadeAtLowRate = 400.0f;

    // A stereo spin-down on the deterministic stretcher, which reports a chosen latency and, at
    // ratio 1, passes its input through unchanged.
    class RampSpin
    {
    public:
        RampSpin (int32_t latencyToReport, int blockSize)
            : latency (latencyToReport), block (2, blockSize), live (2, blockSize)
        {
            EXPECT_TRUE (unit.configure (lowSampleRate, 2, blockSize, 120.0f, 1.0f));
        }

        // Channel 0 counts up from `start` and channel 1 is its negative, so a swapped or shared
        // channel shows. Keeps a copy of the input in `live`.
        void processRamp (float start)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                block.setSample (0, i, start + static_cast<float> (i));
                block.setSample (1, i, -(start + static_cast<float> (i)));
            }
            live.makeCopyOf (block, true);
            unit.process (block);
        }

        void processConstant (float value)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), value, block.getNumSamples());
            unit.process (block);
        }

        float rate() const { return unit.rate.load(); }

        int32_t latency;
        RampResampler* stretcher = nullptr;
        uint32_t seed = 0;
        StftSpindown unit { [this] (uint32_t seedGiven)
        {
            seed = seedGiven;
            auto made = std::make_unique<RampResampler> (latency);
            stretcher = made.get();
            return made;
        } };
        juce::AudioBuffer<float> block;
        juce::AudioBuffer<float> live;
    };

    std::unique_ptr<TimeStretchUnit> productStretcher (uint32_t seed) { return std::make_unique<StftStretcher> (seed); }

    // The first sample at which any channel of two equally shaped blocks differs, or the
    // length when they are bit-identical.
    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
            for (int c = 0; c < a.getNumChannels(); ++c)
                if (a.getSample (c, i) != b.getSample (c, i))
                    return i;
        return a.getNumSamples();
    }

    // From a reset unit with a reported latency of 1000 and blocks of 256 at ratio 1: four blocks
    // make the latency (1024 samples, of which 1000 are dropped), and the 24 left are too few to
    // play, so the live signal passes four times, bit for bit. The fifth block fades linearly
    // from the live signal into the queue, which lags the input by those 24 samples.
    void expectPrimingThenCrossfade (RampSpin& spin, float& time)
    {
        for (int b = 0; b < 4; ++b, time += 256.0f)
        {
            spin.processRamp (time);
            EXPECT_EQ (firstDifference (spin.block, spin.live), 256) << "block " << b;
            EXPECT_EQ (spin.rate(), 1.0f);
        }

        spin.processRamp (time);
        EXPECT_EQ (spin.block.getSample (0, 0), spin.live.getSample (0, 0));
        for (int i = 0; i < 256; ++i)
        {
            const float queuedWeight = static_cast<float> (i) / crossfadeAtLowRate;
            const float expected = time + static_cast<float> (i) - 24.0f * queuedWeight;
            EXPECT_NEAR (spin.block.getSample (0, i), expected, 0.02f) << "sample " << i;
            EXPECT_NEAR (spin.block.getSample (1, i), -expected, 0.02f) << "sample " << i;
        }
        EXPECT_LT (spin.rate(), 1.0f);
        time += 256.0f;
    }

    void runUntilSilent (RampSpin& spin, float& time)
    {
        for (int b = 0; b < 1000 && spin.rate() > 0.0f; ++b, time += 256.0f)
            spin.processRamp (time);
        ASSERT_EQ (spin.rate(), 0.0f);
    }

    // Runs a spin on a constant input of 1 to its end: every queued sample is then the rate at the
    // time it was queued, so the queue falls monotonically and the fade alone shapes the last
    // block, which must continue from the block before without a step and end near zero. Later
    // blocks are silent.
    void expectSpinEndsWithAFade (RampSpin& spin, int maxBlocks)
    {
        constexpr int n = 100;
        juce::AudioBuffer<float> previous (2, n);
        for (int b = 0; b < maxBlocks && spin.rate() > 0.0f; ++b)
        {
            previous.makeCopyOf (spin.block, true);
            const float before = spin.rate();
            spin.processConstant (1.0f);
            ASSERT_TRUE (b == 0 || spin.rate() < before) << "the spin held at block " << b;
        }
        ASSERT_EQ (spin.rate(), 0.0f);

        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE (c);
            const float* last = spin.block.getReadPointer (c);
            const float before = previous.getSample (c, n - 1);
            ASSERT_GT (before, 0.0f);
            EXPECT_GT (last[0], 0.8f * before);
            EXPECT_LE (last[0], before);
            for (int i = 1; i < n; ++i)
            {
                const float fade = 1.0f - static_cast<float> (i) / n;
                EXPECT_GT (last[i], 0.0f) << i;
                EXPECT_LE (last[i], last[0] * fade * 1.0001f) << i;
            }
        }

        for (int b = 0; b < 3; ++b)
        {
            spin.processConstant (1.0f);
            EXPECT_EQ (spin.block.getMagnitude (0, n), 0.0f);
            EXPECT_EQ (spin.rate(), 0.0f);
        }
    }
} // namespace

TEST (StftSpindown, EverySpinPassesTheLiveSignalUntilTheLatencyIsMadeThenCrossfades)
{
    RampSpin spin (1000, 256);
    EXPECT_EQ (spin.seed, 1592612840u);

    float time = 0.0f;
    expectPrimingThenCrossfade (spin, time);
    runUntilSilent (spin, time);

    // The parameter going off: the next spin starts from an empty queue and a cleared
    // stretcher, and primes again.
    const int resetsBefore = spin.stretcher->resets;
    spin.unit.reset();
    EXPECT_EQ (spin.rate(), 1.0f);
    EXPECT_GT (spin.stretcher->resets, resetsBefore);
    expectPrimingThenCrossfade (spin, time);
}

TEST (StftSpindown, LiveSignalNoLongerReachesTheOutputOnceTheCrossfadeIsOver)
{
    // The crossfade ends in the sixth block (400 samples after it began in the fifth). As the
    // time ratio grows the queue runs ahead, and by the ninth block it holds more than a block
    // made from earlier input: two spins fed alike until then must agree whatever comes in.
    RampSpin spin (1000, 256);
    RampSpin twin (1000, 256);
    float time = 0.0f;
    for (int b = 0; b < 8; ++b, time += 256.0f)
    {
        spin.processRamp (time);
        twin.processRamp (time);
    }
    spin.processRamp (time);
    twin.processConstant (1.0e6f);
    EXPECT_EQ (firstDifference (spin.block, twin.block), 256);
}

TEST (StftSpindown, PitchRatioAndVolumeFollowTheRate)
{
    // A constant input of 1 leaves the stretcher as 1 exactly, so once the 400-sample
    // crossfade (the first four blocks of 100) is over every output sample is the rate some
    // block was queued at. The rate falls by 0.025 per block down to 1/6, so it is 0.5 at the
    // 21st block. The queue keeps its order, so what plays never rises.
    RampSpin spin (0, 100);
    std::vector<float> queuedRates;
    bool sawMiddle = false;
    float lastPlayed[2] { 1.0f, 1.0f };
    for (int b = 0; b < 1000 && spin.rate() > 0.0f; ++b)
    {
        const float before = spin.rate();
        queuedRates.push_back (before);
        spin.processConstant (1.0f);

        if (b == 0)
        {
            EXPECT_EQ (spin.stretcher->semitones, 0.0f);
            EXPECT_EQ (spin.stretcher->ratio, 1.0f);
        }
        if (std::abs (before - 0.5f) < 1.0e-5f)
        {
            EXPECT_NEAR (spin.stretcher->semitones, -6.0f, 1.0e-3f);
            EXPECT_NEAR (spin.stretcher->ratio, 3.0f, 1.0e-3f);
            sawMiddle = true;
        }
        if (b < 4 || spin.rate() <= 0.0f)
            continue;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 100; ++i)
            {
                const float played = spin.block.getSample (c, i);
                ASSERT_NE (std::find (queuedRates.begin(), queuedRates.end(), played), queuedRates.end())
                    << "block " << b << " channel " << c << " sample " << i;
                ASSERT_LE (played, lastPlayed[c]) << "block " << b << " channel " << c << " sample " << i;
                lastPlayed[c] = played;
            }
        }
    }
    EXPECT_TRUE (sawMiddle);
    EXPECT_LT (lastPlayed[0], 0.5f);
    ASSERT_EQ (spin.rate(), 0.0f);
    EXPECT_NEAR (spin.stretcher->semitones, -12.0f, 1.0e-2f);
    EXPECT_NEAR (spin.stretcher->ratio, 5.0f, 1.0e-2f);
}

TEST (StftSpindown, RateFallsSlowerAsTheHeardTempoDrops)
{
    // Blocks of 100 at 1000 Hz: two bars at 120 BPM fall by 0.025 per block at the nominal step.
    struct Case
    {
        float tempo, ratio, bars, probeRate, decrement;
        const char* heard;
    };
    const Case cases[] {
        { 120.0f, 1.0f, 2.0f, 0.5f, 0.025f, "60 BPM: nominal step" },
        { 120.0f, 1.0f, 2.0f, 0.1f, 0.025f / 3.0f, "12 BPM" },
        { 120.0f, 1.0f, 2.0f, 0.03f, 0.025f / 30.0f, "3.6 BPM" },
        { 120.0f, 1.0f, 2.0f, 0.01f, 0.025f / 60.0f, "1.2 BPM" },
        { 120.0f, 1.0f, 2.0f, 0.003f, 0.025f / 90.0f, "0.36 BPM" },
        { 120.0f, 2.0f, 2.0f, 0.3f, 0.025f / 3.0f, "ratio 2 halves it: 18 BPM" },
        { 120.0f, 2.0f, 2.0f, 0.08f, 0.025f / 30.0f, "ratio 2 halves it: 4.8 BPM" },
        { 120.0f, 0.0f, 2.0f, 0.1f, 0.025f / 3.0f, "ratio 0 counts as 1: 12 BPM" },
        { 0.0f, 1.0f, 2.0f, 0.1f, 0.025f / 3.0f, "tempo 0 counts as 120: 12 BPM" },
        { 60.0f, 1.0f, 2.0f, 0.5f, 0.0125f, "30 BPM, twice as long a spin" },
        { 60.0f, 1.0f, 2.0f, 0.3f, 0.0125f / 3.0f, "18 BPM, twice as long a spin" },
        { 120.0f, 1.0f, 1.0f, 0.5f, 0.05f, "60 BPM, one bar: half as long a spin" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.heard);
        // Only what differs from the configured 120 BPM, ratio 1 and two bars is set, so each
        // setter has to bring the step up to date by itself.
        RampSpin spin (0, 100);
        if (c.tempo != 120.0f)
            spin.unit.setTempo (c.tempo);
        if (c.ratio != 1.0f)
            spin.unit.setRatio (c.ratio);
        if (c.bars != 2.0f)
            spin.unit.setLengthBars (c.bars);
        bool probed = false;
        for (int b = 0; b < 10000 && ! probed; ++b)
        {
            const float before = spin.rate();
            spin.processConstant (0.5f);
            if (before < c.probeRate)
            {
                EXPECT_NEAR (before - spin.rate(), c.decrement, c.decrement * 1.0e-3f) << "from rate " << before;
                probed = true;
            }
        }
        EXPECT_TRUE (probed);
    }
}

TEST (StftSpindown, LastBlockFadesOutWithoutAStepAndLaterBlocksAreSilent)
{
    RampSpin spin (0, 100);
    expectSpinEndsWithAFade (spin, 1000);
}

TEST (StftSpindown, SpinThatFillsItsQueueEndsWithTheFadeInsteadOfHolding)
{
    // At 40 BPM and half speed the tempo heard starts at 20 BPM, so the whole spin runs at the
    // slowed steps and outlasts the queue's 80 s: the queue fills and stops taking samples
    // long before the rate reaches 0.
    RampSpin spin (0, 100);
    spin.unit.setTempo (40.0f);
    spin.unit.setRatio (2.0f);
    expectSpinEndsWithAFade (spin, 1000000);
}

// The product's stretcher at 44100 Hz reports 5292 samples of latency. Host blocks of 1024 go
// through in pieces of the prepared 512 (grown from 256): ten pieces make 5120, the eleventh
// 5632, after which 5292 are dropped and the 340 left are too few to play; the twelfth piece,
// from sample 5632 on, starts the crossfade with the live sample itself.
TEST (StftSpindown, SpinWithTheProductStretcherPrimesForItsLatencyAndTakesNoLockOrAllocation)
{
    StftSpindown unit (productStretcher);
    ASSERT_TRUE (unit.configure (44100.0, 2, 256, 960.0f, 1.0f));
    unit.growBlockSize (512);

    constexpr int hostBlock = 1024;
    juce::AudioBuffer<float> block (2, hostBlock);
    juce::AudioBuffer<float> live (2, hostBlock);
    juce::Random random (7);
    const auto processNoise = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < hostBlock; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);
        live.makeCopyOf (block, true);
        unit.process (block);
    };

    int64_t firstChange = -1;
    bool silentAtTheEnd = false;
    int firstChangeAfterReset = 0;
    std::size_t allocations = 0;
    std::size_t locks = 0;
    {
        RealtimeGuard guard;
        for (int64_t start = 0; start < 400 * hostBlock && unit.rate.load() > 0.0f; start += hostBlock)
        {
            processNoise();
            if (firstChange < 0 && firstDifference (block, live) < hostBlock)
                firstChange = start + firstDifference (block, live);
        }
        processNoise();
        silentAtTheEnd = block.getMagnitude (0, hostBlock) == 0.0f;

        unit.reset();
        processNoise();
        firstChangeAfterReset = firstDifference (block, live);
        allocations = guard.allocations();
        locks = guard.locks();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);

    EXPECT_EQ (firstChange, 5633);
    EXPECT_EQ (unit.rate.load(), 1.0f);
    EXPECT_TRUE (silentAtTheEnd);
    EXPECT_EQ (firstChangeAfterReset, hostBlock);
}

TEST (StftSpindown, NewFormatPrimesForTheStretchersNewLatency)
{
    // At 48000 Hz the product's stretcher reports 5760 samples of latency: twelve mono blocks
    // of 512 make 6144, of which the 384 left after dropping the latency are too few to play,
    // so the crossfade starts with the thirteenth block, at sample 6144.
    StftSpindown unit (productStretcher);
    ASSERT_TRUE (unit.configure (44100.0, 2, 512, 120.0f, 1.0f));
    ASSERT_TRUE (unit.configure (48000.0, 1, 512, 120.0f, 1.0f));

    juce::AudioBuffer<float> block (1, 512);
    juce::Random random (3);
    int firstChange = -1;
    for (int start = 0; start < 20 * 512 && firstChange < 0; start += 512)
    {
        for (int i = 0; i < 512; ++i)
            block.setSample (0, i, random.nextFloat() - 0.5f);
        const juce::AudioBuffer<float> live (block);
        unit.process (block);
        if (firstDifference (block, live) < 512)
            firstChange = start + firstDifference (block, live);
    }
    EXPECT_EQ (firstChange, 6145);
}
