#include "engine/VarispeedSpindown.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
    constexpr int blockSize = 512;

    // Block lengths that do not line up with the spin or the ring, including a single sample.
    const std::vector<int> irregularBlocks { 512, 37, 1, 300, 511, 64 };

    int32_t phaseOf (SpindownPhase phase) { return static_cast<int32_t> (phase); }

    // Volume of the spin at a rate: unchanged down to a quarter speed, then falling with it.
    double expectedGain (double rate) { return std::clamp (rate * 4.0, 0.0, 1.0); }

    // Runs a unit over a stream of stereo blocks. Channel 0 carries signal(t) for the stream's
    // sample t and channel 1 its negative, so a swapped or shared channel shows.
    class SpindownRun
    {
    public:
        SpindownRun (float sampleRate, float tempo)
        {
            EXPECT_TRUE (unit.configure (sampleRate, 2, blockSize, tempo));
        }

        // Renders `total` samples in blocks cycling through `lengths`, calling
        // visit (output, firstSample) after each block. Allocates nothing itself.
        template <typename Signal, typename Visit>
        void render (int64_t total, Signal signal, Visit visit, const std::vector<int>& lengths = irregularBlocks)
        {
            for (int64_t end = clock + total; clock < end; ++nextLength)
            {
                const int length = static_cast<int> (std::min<int64_t> (lengths[nextLength % lengths.size()], end - clock));
                // A view on the first samples of the storage, as a host hands over a short block.
                juce::AudioBuffer<float> view (storage.getArrayOfWritePointers(), 2, length);
                for (int i = 0; i < length; ++i)
                {
                    const float value = signal (clock + i);
                    view.setSample (0, i, value);
                    view.setSample (1, i, -value);
                }
                unit.process (view);
                visit (view, clock);
                clock += length;
            }
        }

        template <typename Signal>
        void render (int64_t total, Signal signal)
        {
            render (total, signal, [] (const juce::AudioBuffer<float>&, int64_t) {});
        }

        SpindownPhase phase() const { return static_cast<SpindownPhase> (unit.phaseCopy.load()); }

        VarispeedSpindown unit;
        juce::AudioBuffer<float> storage { 2, blockSize };
        int64_t clock = 0;
        size_t nextLength = 0;
    };

    // Records, over a spin that starts at stream sample `spinStart` and lasts `spinLength`
    // samples, the largest distance from the expected output, where the first sample that
    // should be silent is not, and where the published phase disagrees with the spin's length.
    struct SpinCheck
    {
        template <typename Expected>
        void blockDone (const juce::AudioBuffer<float>& out, int64_t first, Expected expected)
        {
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const int64_t j = first + i - spinStart;
                const float left = out.getSample (0, i);
                if (out.getSample (1, i) != -left && channelMismatch < 0)
                    channelMismatch = j;
                if (j < spinLength)
                    largestError = std::max (largestError, std::abs (left - expected (j)));
                else if (left != 0.0f && soundAfterEnd < 0)
                    soundAfterEnd = j;
            }

            // The rate reaches 0 with the spin's last sample, and the phase follows at the end
            // of that block.
            const bool ended = first + out.getNumSamples() - spinStart >= spinLength;
            if (run.phase() != (ended ? SpindownPhase::finished : SpindownPhase::spinning) && wrongPhaseAt < 0)
                wrongPhaseAt = first - spinStart;
        }

        const SpindownRun& run;
        int64_t spinStart, spinLength;
        double largestError = 0.0;
        int64_t channelMismatch = -1, soundAfterEnd = -1, wrongPhaseAt = -1;
    };

    struct ConstantsCase
    {
        float sampleRate, tempo;
        int blockSize;
        double spinSamples;
        int historyCapacity, releaseLength;
    };
}

TEST (VarispeedSpindown, DerivesStepRingAndReleaseFromFormatAndTempo)
{
    const ConstantsCase cases[] = {
        { 44100.0f, 120.0f, 512, 176400, 530232, 4410 },
        { 48000.0f, 120.0f, 512, 192000, 577032, 4800 },
        { 44100.0f, 97.0f, 512, 218226, 530232, 4410 },
        { 48000.0f, 174.0f, 2048, 132413, 580104, 4800 },
        { 44100.0f, 20.0f, 512, 529200, 530232, 4410 },  // slower than 40 BPM spins as long as 40 BPM
        { 48000.0f, 40.0f, 1024, 576000, 578056, 4800 }, // the longest spin just fits the ring
        { 44100.0f, 0.0f, 512, 176400, 530232, 4410 },   // no tempo stands for 120 BPM
        { 44100.0f, std::numeric_limits<float>::quiet_NaN(), 512, 176400, 530232, 4410 },
        { 11025.0f, 120.0f, 256, 44100, 132820, 1102 },  // 1102.5 rounds to the even neighbour
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.tempo << " BPM, blocks of " << c.blockSize);
        VarispeedSpindown unit;
        ASSERT_TRUE (unit.configure (c.sampleRate, 2, c.blockSize, c.tempo));
        EXPECT_EQ (unit.getRateStep(), 1.0 / c.spinSamples);
        EXPECT_EQ (unit.historyCapacity.load(), c.historyCapacity);
        EXPECT_EQ (unit.getReleaseLength(), c.releaseLength);
    }

    // Later tempo and length changes keep the spin within the ring sized at configure time.
    VarispeedSpindown unit;
    ASSERT_TRUE (unit.configure (44100.0, 2, blockSize, 120.0f));
    unit.setTempo (174.0f);
    EXPECT_EQ (unit.getRateStep(), 1.0 / 121655);
    unit.setTempo (-5.0f);
    EXPECT_EQ (unit.getRateStep(), 1.0 / 176400);
    unit.setLengthBars (8.0f); // 16 s, more than the ring holds
    EXPECT_EQ (unit.getRateStep(), 1.0 / (530232 - 2 * blockSize - 8));
    unit.setLengthBars (0.0f); // a zero step never ends the spin
    EXPECT_EQ (unit.getRateStep(), 0.0);
}

TEST (VarispeedSpindown, UnusableFormatLeavesBlocksUntouched)
{
    VarispeedSpindown unit;
    EXPECT_FALSE (unit.configure (0.0, 2, blockSize, 120.0f));
    EXPECT_EQ (unit.historyCapacity.load(), 0);

    unit.start();
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 5, 0.5f);
    unit.process (block);
    EXPECT_EQ (block.getSample (0, 5), 0.5f);
}

// A ramp makes every output sample name the input time it was read from: Catmull-Rom
// reproduces a straight line exactly, so the output is the read position times the gain.
TEST (VarispeedSpindown, RampSpinReadsAtTheFallingRateAndEndsAfterItsLength)
{
    constexpr int64_t spinStart = 520000; // the spin wraps around the end of the 530232-sample ring
    constexpr int64_t spinLength = 176400;
    constexpr double offset = 1000.0;
    constexpr double step = 1.0 / spinLength;
    const auto ramp = [] (int64_t t) { return static_cast<float> (t - spinStart + offset); };

    SpindownRun run (44100.0f, 120.0f);
    bool idleChanged = false;
    run.render (spinStart, ramp, [&] (const juce::AudioBuffer<float>& out, int64_t first)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
            idleChanged = idleChanged || out.getSample (0, i) != ramp (first + i);
    });
    EXPECT_FALSE (idleChanged) << "an idle unit passes its input";

    run.unit.start();
    SpinCheck check { run, spinStart, spinLength };
    // After j samples at rates 1, 1 - step, ... the read position has moved j - step * j(j-1)/2.
    const auto expected = [&] (int64_t j)
    {
        const double position = offset + j - step * static_cast<double> (j) * (j - 1) / 2.0;
        return position * expectedGain (1.0 - j * step);
    };
    run.render (spinLength + 3000, ramp, [&] (const juce::AudioBuffer<float>& out, int64_t first) { check.blockDone (out, first, expected); });

    EXPECT_LT (check.largestError, 0.02);
    EXPECT_EQ (check.channelMismatch, -1);
    EXPECT_EQ (check.soundAfterEnd, -1);
    EXPECT_EQ (check.wrongPhaseAt, -1);
    EXPECT_EQ (run.unit.rateCopy.load(), 0.0f);
}

// On a constant input the output is the volume curve itself. At 48 kHz and 120 BPM, taking
// 1/192000 off the rate 192000 times leaves a remainder of a few ulps: the spin must still
// end on its last sample.
TEST (VarispeedSpindown, DcSpinShowsTheVolumeFallingWithTheRateBelowAQuarterSpeed)
{
    constexpr int64_t spinLength = 192000;
    SpindownRun run (48000.0f, 120.0f);
    run.render (2000, [] (int64_t) { return 1.0f; });
    run.unit.start();

    SpinCheck check { run, run.clock, spinLength };
    bool fullVolumeAboveAQuarter = true;
    const auto expected = [&] (int64_t j) { return expectedGain (1.0 - static_cast<double> (j) / spinLength); };
    run.render (spinLength + 1000, [] (int64_t) { return 1.0f; }, [&] (const juce::AudioBuffer<float>& out, int64_t first)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (first + i - check.spinStart < spinLength * 3 / 4)
                fullVolumeAboveAQuarter = fullVolumeAboveAQuarter && out.getSample (0, i) == 1.0f;
        check.blockDone (out, first, expected);
    });

    EXPECT_TRUE (fullVolumeAboveAQuarter);
    EXPECT_LT (check.largestError, 1.0e-5);
    EXPECT_EQ (check.soundAfterEnd, -1);
    EXPECT_EQ (check.wrongPhaseAt, -1);
}

TEST (VarispeedSpindown, ReleaseFromSilenceFadesTheLiveSignalInOverATenthOfASecond)
{
    SpindownRun run (44100.0f, 120.0f);
    run.unit.setLengthBars (0.05f); // a 0.1 s spin
    run.unit.start();
    run.render (6000, [] (int64_t) { return 1.0f; });
    ASSERT_EQ (run.phase(), SpindownPhase::finished);

    run.unit.release();
    const int64_t releaseStart = run.clock;
    const auto live = [] (int64_t t) { return 0.5f + 0.25f * std::sin (0.01f * static_cast<float> (t)); };
    // Blocks end one sample before and exactly at the 4410th sample of the release.
    const std::vector<int> lengths { 512, 512, 512, 512, 512, 512, 512, 512, 313, 1, 512 };
    double largestError = 0.0;
    bool liveAfterwards = true;
    std::vector<int32_t> phases;
    run.render (4410 + 512, live, [&] (const juce::AudioBuffer<float>& out, int64_t first)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const int64_t k = first + i - releaseStart;
            const float input = live (first + i);
            if (k < 4410)
                largestError = std::max (largestError, std::abs (out.getSample (0, i) - input * static_cast<double> (k + 1) / 4410.0));
            else
                liveAfterwards = liveAfterwards && out.getSample (0, i) == input && out.getSample (1, i) == -input;
        }
        phases.push_back (run.unit.phaseCopy.load());
    }, lengths);

    EXPECT_LT (largestError, 1.0e-6);
    EXPECT_TRUE (liveAfterwards);
    const auto releasing = phaseOf (SpindownPhase::releasing), idle = phaseOf (SpindownPhase::idle);
    EXPECT_EQ (phases, (std::vector<int32_t> { releasing, releasing, releasing, releasing, releasing, releasing, releasing, releasing, releasing, idle, idle }));
}

// Released mid-spin, the slowed ramp keeps moving at the rate it had reached while the live
// ramp fades in over it.
TEST (VarispeedSpindown, ReleaseDuringASpinCrossfadesFromTheFrozenRateToTheLiveSignal)
{
    constexpr int64_t releaseAt = 20000;
    constexpr double step = 1.0 / 176400;
    const auto ramp = [] (int64_t t) { return 1000.0f + static_cast<float> (t); };

    SpindownRun run (44100.0f, 120.0f);
    run.unit.start();
    run.render (releaseAt, ramp);
    const float frozenRate = run.unit.rateCopy.load();
    EXPECT_FLOAT_EQ (frozenRate, static_cast<float> (1.0 - releaseAt * step));

    run.unit.release();
    const double releasePosition = 1000.0 + releaseAt - step * releaseAt * (releaseAt - 1) / 2.0;
    double largestError = 0.0;
    bool rateHeld = true;
    run.render (4410, ramp, [&] (const juce::AudioBuffer<float>& out, int64_t first)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const int64_t k = first + i - releaseAt;
            const double live = static_cast<double> (k + 1) / 4410.0;
            const double expected = (releasePosition + k * static_cast<double> (frozenRate)) * (1.0 - live) + ramp (first + i) * live;
            largestError = std::max (largestError, std::abs (out.getSample (0, i) - expected));
        }
        rateHeld = rateHeld && run.unit.rateCopy.load() == frozenRate;
    });

    EXPECT_LT (largestError, 0.05);
    EXPECT_TRUE (rateHeld);
    EXPECT_EQ (run.phase(), SpindownPhase::idle);
}

TEST (VarispeedSpindown, ReanchorPlaysTheNextBlockFromItsStart)
{
    const auto ramp = [] (int64_t t) { return 1000.0f + static_cast<float> (t); };
    SpindownRun run (44100.0f, 120.0f);
    run.unit.start();
    run.render (90000, ramp);
    ASSERT_EQ (run.phase(), SpindownPhase::spinning);
    const int lagBefore = run.unit.lagCopy.load();
    EXPECT_GT (lagBefore, 10000); // the playback has fallen far behind

    run.unit.reanchor();
    float firstOut = 0.0f, firstIn = 0.0f;
    run.render (256, ramp, [&] (const juce::AudioBuffer<float>& out, int64_t first)
    {
        firstOut = out.getSample (0, 0);
        firstIn = ramp (first);
    }, { 256 });
    EXPECT_EQ (firstOut, firstIn);
    EXPECT_LT (run.unit.lagCopy.load(), 256);
}

TEST (VarispeedSpindown, NonFiniteInputIsRecordedAsSilence)
{
    SpindownRun run (44100.0f, 120.0f);
    run.unit.start();
    const auto poisoned = [] (int64_t t)
    {
        if (t == 100)
            return std::numeric_limits<float>::quiet_NaN();
        return t == 200 ? std::numeric_limits<float>::infinity() : 1.0f;
    };

    bool allFinite = true;
    float atTheNaN = 1.0f;
    run.render (4096, poisoned, [&] (const juce::AudioBuffer<float>& out, int64_t first)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            allFinite = allFinite && std::isfinite (out.getSample (0, i)) && std::isfinite (out.getSample (1, i));
            if (first + i == 100)
                atTheNaN = out.getSample (0, i);
        }
    });
    EXPECT_TRUE (allFinite);
    EXPECT_NEAR (atTheNaN, 0.0f, 0.01f);
}

// At 1 kHz the ring holds 12000 + 2 x 16 + 8 = 12040 samples; a block fits while it leaves
// 8 samples of room.
TEST (VarispeedSpindown, OversizedBlocksPassOrStaySilentAndLeaveTheStateAlone)
{
    VarispeedSpindown unit;
    ASSERT_TRUE (unit.configure (1000.0, 2, 16, 120.0f));
    ASSERT_EQ (unit.historyCapacity.load(), 12040);

    const auto dcBlock = [] (int length)
    {
        juce::AudioBuffer<float> block (2, length);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, length);
        return block;
    };

    auto fitting = dcBlock (12032);
    unit.process (fitting);
    EXPECT_EQ (unit.oversizedBlocks.load(), 0);

    auto oversized = dcBlock (12033);
    unit.process (oversized);
    EXPECT_EQ (unit.oversizedBlocks.load(), 1);
    EXPECT_EQ (oversized.getMagnitude (0, 12033), 0.5f);

    unit.setLengthBars (0.01f); // 20 ms
    unit.start();
    auto spin = dcBlock (16);
    for (int i = 0; i < 4 && unit.getPhase() != SpindownPhase::finished; ++i)
        unit.process (spin);
    ASSERT_EQ (unit.getPhase(), SpindownPhase::finished);

    unit.process (oversized);
    EXPECT_EQ (unit.oversizedBlocks.load(), 2);
    EXPECT_EQ (oversized.getMagnitude (0, 12033), 0.0f);
    EXPECT_EQ (unit.phaseCopy.load(), phaseOf (SpindownPhase::finished));

    unit.release();
    auto duringRelease = dcBlock (12033);
    unit.process (duringRelease);
    EXPECT_EQ (unit.oversizedBlocks.load(), 3);
    EXPECT_EQ (duringRelease.getMagnitude (0, 12033), 0.5f);
    EXPECT_EQ (unit.phaseCopy.load(), phaseOf (SpindownPhase::releasing));
}

TEST (VarispeedSpindown, RunsAWholeSpinAndReleaseWithoutAllocatingOrLocking)
{
    SpindownRun run (44100.0f, 120.0f);
    run.unit.setLengthBars (0.1f);
    juce::AudioBuffer<float> oversized (2, run.unit.historyCapacity.load());
    oversized.clear();
    const auto noise = [] (int64_t t) { return static_cast<float> ((t * 7919) % 2001 - 1000) * 1.0e-3f; };
    int32_t phases[3] {};
    size_t allocations = 0, locks = 0;

    {
        RealtimeGuard guard;
        run.unit.start();
        run.render (10000, noise);
        phases[0] = run.unit.phaseCopy.load();
        run.unit.process (oversized);
        run.unit.release();
        run.render (5000, noise);
        phases[1] = run.unit.phaseCopy.load();
        run.unit.start();
        run.render (3000, noise);
        run.unit.reanchor();
        run.unit.setTempo (90.0f);
        run.unit.growBlockSize (1024);
        run.render (3000, noise);
        run.unit.release();
        run.render (5000, noise);
        phases[2] = run.unit.phaseCopy.load();
        allocations = guard.allocations();
        locks = guard.locks();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_EQ (phases[0], phaseOf (SpindownPhase::finished));
    EXPECT_EQ (phases[1], phaseOf (SpindownPhase::idle));
    EXPECT_EQ (phases[2], phaseOf (SpindownPhase::idle));
    EXPECT_EQ (run.unit.oversizedBlocks.load(), 1);
}
