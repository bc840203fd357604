#include "engine/ChopPlayback.h"

#include "ChopTestHost.h"
#include "engine/ContinuousPlayback.h"
#include "engine/StftStretcher.h"
#include "StretchTestSignals.h"
#include "support/RealtimeGuard.h"
#include "support/TestStretchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
    using Reports = ChopTestHost::Reports;

    constexpr float engineRatio = 2.0f; // speed -12
    constexpr int32_t oneBar = 5;
    constexpr int32_t sixteenth = 0;
    constexpr float pluginTempo = 90.0f; // differs from the host's 120 BPM, to show which one sets the windows

    // The numbers of speed -12 with the stretcher's 5292-sample block at 44.1 kHz.
    constexpr ChopTiming slowestTiming { 265, 3969, 7938, 7938 };

    // The largest step between neighbouring samples from `from` to `to`.
    float largestStep (const std::vector<float>& x, int64_t from, int64_t to)
    {
        float step = 0.0f;
        for (auto i = from + 1; i <= to; ++i)
            step = std::max (step, std::abs (x[static_cast<size_t> (i)] - x[static_cast<size_t> (i - 1)]));
        return step;
    }

    // Plays a ramp (every input sample's value is its input time, the right channel negated)
    // through chop playback with the deterministic stretcher, so that every output sample says
    // which input it was made from. The host position moves with the input unless a test jumps.
    struct ChopRig
    {
        ChopRig (ChopTestHost hostToUse, int32_t lengthId, ChopTiming timing, int blockSize = 512)
            : host (hostToUse), block (2, blockSize)
        {
            const auto rate = static_cast<float> (host.sampleRate);
            stretcher.prepare (rate, 2);
            stretcher.setPitchAndRatio (0.0f, engineRatio);
            EXPECT_TRUE (playback.prepare (rate, 2, blockSize, { 1 << 20, 1 << 22 }));
            chop.prepare (rate, 2);
            chop.configure ({ lengthId, pluginTempo, timing });
        }

        void play (int64_t samples)
        {
            for (int64_t done = 0; done < samples; done += block.getNumSamples())
                playBlock (false);
        }

        void playBlock (bool jumped)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                block.setSample (0, i, static_cast<float> (inputTime + i));
                block.setSample (1, i, -static_cast<float> (inputTime + i));
            }
            {
                RealtimeGuard guard;
                chop.process (block, playback, stretcher, engineRatio, host.at (hostPosition, jumped));
                allocations += guard.allocations();
                locks += guard.locks();
            }
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                ASSERT_EQ (block.getSample (1, i), -block.getSample (0, i));
                output.push_back (block.getSample (0, i));
            }
            inputTime += block.getNumSamples();
            hostPosition += block.getNumSamples();
        }

        float at (int64_t time) const { return output[static_cast<size_t> (time)]; }

        ChopTestHost host;
        RampResampler stretcher;
        ContinuousPlayback playback;
        ChopPlayback chop;
        juce::AudioBuffer<float> block;
        std::vector<float> output;
        int64_t inputTime = 0;
        int64_t hostPosition = 0;
        size_t allocations = 0;
        size_t locks = 0;
    };

    // A re-anchor at output time `reanchorTime` keeps the backlog made from the last keep / ratio
    // input samples, so the output then runs from that input time at the slowed pace.
    double restartedValue (int64_t reanchorTime, const ChopTiming& timing, int64_t samplesAfter)
    {
        return static_cast<double> (reanchorTime) - timing.reanchorKeep / engineRatio + samplesAfter / engineRatio - 0.5;
    }

    ChopTestHost hostAt (double sampleRate, int32_t numerator = 4, int32_t denominator = 4)
    {
        ChopTestHost host;
        host.sampleRate = sampleRate;
        host.numerator = numerator;
        host.denominator = denominator;
        return host;
    }

    struct ReanchorCase
    {
        std::string name;
        ChopTestHost host;
        int32_t lengthId;
        ChopTiming timing;
        int64_t windowSamples;
        int32_t expectedCrossfade;
    };
} // namespace

TEST (ChopTiming, DerivesTheReanchorFromTheStretcherAndTheReportedLatency)
{
    const struct
    {
        const char* name;
        ChopTiming::Inputs in;
        ChopTiming expected;
    } cases[] {
        { "speed -12, limiter on", { 6.0f, 44100.0f, 5292, 2.0f, 7938 + 220, 220, 2.0f }, { 265, 3969, 7938, 7938 } },
        { "speed -12, High smoothing, limiter off", { 40.0f, 44100.0f, 5292, 2.0f, 7938, 0, 2.0f }, { 1764, 3969, 7938, 7938 } },
        { "speed 0 keeps nothing", { 1.0f, 44100.0f, 5292, 1.0f, 5292 + 220, 220, 1.0f }, { 44, 5292, 5292, 0 } },
        { "48 kHz smoothing", { 6.0f, 48000.0f, 5292, 2.0f, 7938, 0, 2.0f }, { 288, 3969, 7938, 7938 } },
        { "latency below the limiter's part", { 6.0f, 44100.0f, 5292, 2.0f, 100, 220, 2.0f }, { 265, 3969, 0, 0 } },
        { "no sample rate counts as 44.1 kHz", { 6.0f, 0.0f, 5292, 2.0f, 7938, 0, 2.0f }, { 265, 3969, 7938, 7938 } },
    };
    for (const auto& c : cases)
    {
        const auto timing = ChopTiming::compute (c.in);
        EXPECT_EQ (timing.smoothSamples, c.expected.smoothSamples) << c.name;
        EXPECT_EQ (timing.contentLag, c.expected.contentLag) << c.name;
        EXPECT_EQ (timing.reanchorDelay, c.expected.reanchorDelay) << c.name;
        EXPECT_EQ (timing.reanchorKeep, c.expected.reanchorKeep) << c.name;
    }
}

TEST (ChopReanchorQueue, SeventeenthReanchorDropsTheOldestAndDueOnesLeaveInOrder)
{
    ChopReanchorQueue queue;
    for (int32_t delay = 10; delay <= 170; delay += 10)
        queue.schedule (delay);
    ASSERT_EQ (queue.count(), ChopReanchorQueue::capacity);
    EXPECT_EQ (queue[0], 20);
    EXPECT_EQ (queue[15], 170);

    queue.advance (30);
    EXPECT_EQ (queue.takeDue(), 2);
    EXPECT_EQ (queue[0], 10);
    EXPECT_EQ (queue.limit (512), 10);

    queue.schedule (-5); // due at once, behind the others
    EXPECT_EQ (queue.takeDue(), 1);
    EXPECT_EQ (queue.count(), 14);
    EXPECT_EQ (queue[13], 140);
}

// Each boundary is followed, one re-anchor delay later, by a cut that restarts the output from
// the input that arrived at the boundary, with a crossfade of the published length and no step.
TEST (ChopPlayback, ReanchorsRestartTheOutputAtEveryWindowBoundary)
{
    const std::vector<ReanchorCase> cases {
        { "1 Bar at 44.1 kHz", hostAt (44100.0), oneBar, slowestTiming, 88200, 265 },
        { "1 Bar at 48 kHz", hostAt (48000.0), oneBar, { 288, 3969, 7938, 7938 }, 96000, 288 },
        { "1 Bar in 6/8", hostAt (44100.0, 6, 8), oneBar, slowestTiming, 66150, 265 },
        { "High smoothing with 1/16 is limited to an eighth of the window", hostAt (48000.0), sixteenth, { 1920, 3969, 7938, 7938 }, 6000, 750 },
        { "keeping nothing restarts at the live input", hostAt (44100.0), oneBar, { 265, 5292, 5292, 0 }, 88200, 265 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChopRig rig (c.host, c.lengthId, c.timing);
        rig.play (3 * c.windowSamples + c.timing.reanchorDelay + c.expectedCrossfade + 2000);
        EXPECT_EQ (rig.chop.chopCrossfade.load(), c.expectedCrossfade);
        EXPECT_NEAR (rig.chop.chopLiveWindow.load(), static_cast<double> (c.windowSamples), 1e-6);

        const int32_t fade = c.expectedCrossfade;
        for (int64_t window = 1; window <= 3; ++window)
        {
            const int64_t reanchor = window * c.windowSamples + c.timing.reanchorDelay;
            SCOPED_TRACE ("re-anchor at " + std::to_string (reanchor));
            const double restarted = restartedValue (reanchor, c.timing, 0);
            const double jump = restarted - rig.at (reanchor - 1);
            EXPECT_GT (jump, c.windowSamples / 4.0); // the output had fallen behind and jumps back

            EXPECT_NEAR (rig.at (reanchor + fade), restartedValue (reanchor, c.timing, fade), 1.0);
            EXPECT_NEAR (rig.at (reanchor + fade + 1000), restartedValue (reanchor, c.timing, fade + 1000), 1.0);
            EXPECT_GT (std::abs (rig.at (reanchor + fade * 3 / 4) - restartedValue (reanchor, c.timing, fade * 3 / 4)), 0.1 * jump);
            EXPECT_LT (largestStep (rig.output, reanchor - 2, reanchor + fade + 2), 0.1 * jump);
        }
    }
}

// A host loop re-anchors on the new position but is no window boundary itself; the windows then
// follow the new position's bars.
TEST (ChopPlayback, HostLoopReanchorsWithoutCountingABoundary)
{
    ChopRig rig (hostAt (44100.0), oneBar, slowestTiming);
    rig.play (120320); // into the second bar, its boundary's re-anchor done
    ASSERT_EQ (rig.chop.pendingReanchorCount(), 0);

    const int64_t loopTime = rig.inputTime;
    rig.hostPosition = 0;
    rig.playBlock (true);
    EXPECT_EQ (rig.chop.pendingReanchorCount(), 1);
    EXPECT_EQ (rig.chop.windowStartSample(), 0);

    rig.play (88200 + slowestTiming.reanchorDelay + 2000);
    const int32_t fade = slowestTiming.smoothSamples;
    for (const int64_t reanchor : { loopTime + slowestTiming.reanchorDelay, loopTime + 88200 + slowestTiming.reanchorDelay })
        EXPECT_NEAR (rig.at (reanchor + fade + 500), restartedValue (reanchor, slowestTiming, fade + 500), 1.0) << reanchor;
}

// Switching into Chop mode cuts the backlog at once, fading over at least the jump-to-live fade.
TEST (ChopPlayback, RequestedReanchorCutsAtOnceWithTheLongerFade)
{
    ChopRig rig (hostAt (44100.0), oneBar, slowestTiming, 1024);
    rig.play (20480);
    const int64_t switchTime = rig.inputTime;
    rig.chop.requestReanchor();
    rig.playBlock (false);

    EXPECT_EQ (rig.playback.backlog().size(), slowestTiming.reanchorKeep + 1024);
    ASSERT_EQ (rig.playback.forwardFadeLength(), 882);
    EXPECT_GT (std::abs (rig.at (switchTime + 700) - restartedValue (switchTime, slowestTiming, 700)), 100.0);
    EXPECT_NEAR (rig.at (switchTime + 900), restartedValue (switchTime, slowestTiming, 900), 1.0);
}

TEST (ChopPlayback, PublishesTheGridAndLimitsTheCrossfadeToAnEighthOfTheWindow)
{
    const struct
    {
        const char* name;
        int32_t lengthId;
        float smoothMs;
        Reports reports;
        ChopGridSource expectedSource;
        double expectedWindow;
        int32_t expectedCrossfade;
    } cases[] {
        { "High with 1/16", sixteenth, 40.0f, Reports::barGrid, ChopGridSource::hostBarGrid, 5512.5, 689 },
        { "High with 1/8T", 1, 40.0f, Reports::samplesAndTempo, ChopGridSource::sampleGridAtHostTempo, 7350.0, 918 },
        { "High with 1 Bar", oneBar, 40.0f, Reports::quarterNotes, ChopGridSource::hostQuarterNotes, 88200.0, 1764 },
        { "Off with 1/16", sixteenth, 1.0f, Reports::nothing, ChopGridSource::freeRunning, 7350.0, 44 },
        { "Default with 1 Bar", oneBar, 6.0f, Reports::samplesOnly, ChopGridSource::sampleGridAtPluginTempo, 117600.0, 265 },
    };
    for (const auto& c : cases)
    {
        auto host = hostAt (44100.0);
        host.reports = c.reports;
        ChopRig rig (host, c.lengthId, ChopTiming::compute ({ c.smoothMs, 44100.0f, 5292, 2.0f, 7938, 0, 2.0f }));
        rig.playBlock (false);
        EXPECT_EQ (rig.chop.chopCrossfade.load(), c.expectedCrossfade) << c.name;
        EXPECT_NEAR (rig.chop.chopLiveWindow.load(), c.expectedWindow, 1e-6) << c.name;
        EXPECT_EQ (rig.chop.chopGridSource.load(), static_cast<int32_t> (c.expectedSource)) << c.name;
    }
}

// Boundaries, re-anchors that cut and that empty the backlog, crossfades, host jumps and a
// full re-anchor queue, all without an allocation or a lock on the audio thread.
TEST (ChopPlayback, IsRealtimeSafe)
{
    for (const ChopTiming timing : { ChopTiming { 1920, 3969, 7938, 7938 }, ChopTiming { 44, 7938, 7938, 0 } })
    {
        ChopRig rig (hostAt (48000.0), sixteenth, timing, 480);
        rig.play (96000);
        for (int jump = 0; jump < 20; ++jump)
        {
            rig.hostPosition = jump * 777;
            rig.playBlock (true);
        }
        EXPECT_EQ (rig.chop.pendingReanchorCount(), ChopReanchorQueue::capacity);
        rig.play (48000);

        EXPECT_EQ (rig.allocations, 0u);
        EXPECT_EQ (rig.locks, 0u);
        EXPECT_FALSE (rig.stretcher.outputReallocated);
        EXPECT_LE (rig.playback.backlog().size(), timing.reanchorKeep + 2 * 6000); // the re-anchors did cut
    }
}

// With the product's stretcher at speed -12 (half speed, an octave down) and a tone that changes
// every bar: until a re-anchor the output still plays the previous bar, after it the bar that
// has just begun, and the seam steps no further than the tones themselves do.
TEST (ChopPlayback, WithTheSpectralStretcherEachWindowStartsOnItsBar)
{
    constexpr float rate = 44100.0f;
    constexpr int blockSize = 512;
    constexpr int64_t bar = 88200;
    constexpr double tones[] = { 440.0, 660.0, 520.0, 780.0 };

    StftStretcher stretcher (1);
    stretcher.prepare (rate, 1);
    stretcher.setPitchAndRatio (-12.0f, engineRatio);
    ContinuousPlayback playback;
    ASSERT_TRUE (playback.prepare (rate, 1, blockSize, { 1 << 20, 1 << 22 }));
    const auto timing = ChopTiming::compute ({ 6.0f, rate, stretcher.library().blockSamples(), engineRatio, stretcher.latencySamples(), 0, engineRatio });
    ChopPlayback chop;
    chop.prepare (rate, 1);
    chop.configure ({ oneBar, pluginTempo, timing });
    const auto host = hostAt (rate);

    std::vector<float> output;
    juce::AudioBuffer<float> block (1, blockSize);
    double phase = 0.0;
    for (int64_t time = 0; time < 4 * bar + timing.reanchorDelay + 10000; time += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            phase += 2.0 * stretchtest::pi * tones[std::min<int64_t> ((time + i) / bar, 3)] / rate;
            block.setSample (0, i, 0.5f * static_cast<float> (std::sin (phase)));
        }
        chop.process (block, playback, stretcher, engineRatio, host.at (time));
        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    for (int64_t window = 1; window <= 3; ++window)
    {
        const auto reanchor = static_cast<size_t> (window * bar + timing.reanchorDelay);
        SCOPED_TRACE ("re-anchor at " + std::to_string (reanchor));
        const double before = stretchtest::measuredHz (output, reanchor - 5000, reanchor - 1000);
        const double after = stretchtest::measuredHz (output, reanchor + 4000, reanchor + 8000);
        EXPECT_NEAR (stretchtest::cents (before, tones[window - 1] / 2.0), 0.0, 20.0);
        EXPECT_NEAR (stretchtest::cents (after, tones[window] / 2.0), 0.0, 20.0);

        const auto seam = static_cast<int64_t> (reanchor);
        const float toneStep = largestStep (output, seam + 4000, seam + 8000);
        EXPECT_LT (largestStep (output, seam - 100, seam + timing.smoothSamples + 100), 2.0f * toneStep);
    }
}
