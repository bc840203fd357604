#include "StretchTestSignals.h"
#include "support/TestAccess.h"

#include "processor/HostParameters.h"
#include "processor/PluginProcessor.h"
#include "render/RenderSession.h"

#include "support/RenderTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The whole plug-in rendered offline under a 120 BPM, 4/4 host: Chop mode cutting the slowed
// playback back to every bar line, the varispeed spin-down slowing the output to a stop and
// returning to the live signal, and the STFT spin-down gliding the pitch down an octave.

namespace
{
using rendertest::largestStep;
using rendertest::peakOf;

constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr size_t barSamples = 88200; // 2 s

size_t samplesIn (double seconds) { return static_cast<size_t> (std::lround (seconds * rate)); }

// The renderer applies a change at the first block boundary at or after its time.
size_t blockAfter (double seconds) { return (samplesIn (seconds) + blockSize - 1) / blockSize * blockSize; }

// Renders a mono signal through a fresh processor set up by `setUp` before it is prepared.
template <typename SetUp>
std::vector<float> render (const std::vector<float>& input, std::vector<render::ParameterChange> changes, SetUp&& setUp,
                           int32_t& reportedLatency, int32_t& limiterLatency)
{
    PluginProcessor processor;
    render::RenderOptions options;
    options.blockSize = blockSize;
    options.parameterChanges = std::move (changes);
    render::RenderSession session (processor, options);
    setUp (processor);
    juce::String error;
    EXPECT_TRUE (session.prepare (1, rate, error)) << error;

    juce::AudioBuffer<float> buffer (1, static_cast<int> (input.size()));
    buffer.copyFrom (0, 0, input.data(), buffer.getNumSamples());
    const auto result = session.run (buffer);
    reportedLatency = result.reportedLatency;
    limiterLatency = processor.engine().readouts().limiterLatency.load();
    return { result.output.getReadPointer (0), result.output.getReadPointer (0) + result.output.getNumSamples() };
}

// A sine whose frequency changes at every bar line without a jump in its phase.
std::vector<float> tonePerBar (const std::vector<double>& hzPerBar, float amplitude)
{
    std::vector<float> tone (hzPerBar.size() * barSamples);
    double phase = 0.0;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        tone[i] = amplitude * static_cast<float> (std::sin (phase));
        phase += 2.0 * stretchtest::pi * hzPerBar[i / barSamples] / rate;
    }
    return tone;
}

TEST (ChopAndSpindownRender, ChopWindowsStartOnTheirBarsContentWithASmoothSeam)
{
    const std::vector<double> hzPerBar { 330.0, 440.0, 294.0, 392.0, 262.0 };
    int32_t reportedLatency = 0, limiterLatency = 0;
    const auto output = render (tonePerBar (hzPerBar, 0.4f), { { 0.0, parameterInfo (HostParameter::speed).id, -12.0f } },
                                [] (PluginProcessor& processor) { TestAccess::sharedState (processor).playbackMode.store (PlaybackMode::chop); },
                                reportedLatency, limiterLatency);

    // The window of bar k starts once the bar line's audio has come through the stretcher and
    // the limiter: the reported latency after the bar line, where a host that compensates the
    // latency puts the bar line itself.
    for (size_t bar = 1; bar + 1 < hzPerBar.size(); ++bar)
    {
        SCOPED_TRACE ("bar " + std::to_string (bar));
        const size_t seam = bar * barSamples + static_cast<size_t> (reportedLatency);
        const size_t span = samplesIn (0.2), settle = samplesIn (0.05);
        const double before = stretchtest::measuredHz (output, seam - settle - span, seam - settle);
        const double after = stretchtest::measuredHz (output, seam + settle, seam + settle + span);
        EXPECT_NEAR (before, hzPerBar[bar - 1] / 2.0, hzPerBar[bar - 1] * 0.01) << "the previous window plays on up to the seam";
        EXPECT_NEAR (after, hzPerBar[bar] / 2.0, hzPerBar[bar] * 0.01) << "the new window starts on its bar";

        // Within the seam no step is larger than those of the steady tones on either side.
        const float steady = std::max (largestStep (output, seam - settle - span, seam - settle),
                                       largestStep (output, seam + settle, seam + settle + span));
        EXPECT_LT (largestStep (output, seam - settle, seam + settle), 1.5f * steady);
    }
}

// A tone accented on every beat at 120 BPM, smoothly, so that its own steps stay those of the tone.
std::vector<float> beatLoop (double hz, double seconds)
{
    std::vector<float> loop (samplesIn (seconds));
    const double beat = rate / 2.0;
    for (size_t i = 0; i < loop.size(); ++i)
    {
        const double accent = 0.5 + 0.5 * std::cos (2.0 * stretchtest::pi * std::fmod (static_cast<double> (i), beat) / beat);
        loop[i] = static_cast<float> ((0.25 + 0.15 * accent) * std::sin (2.0 * stretchtest::pi * hz * static_cast<double> (i) / rate));
    }
    return loop;
}

TEST (ChopAndSpindownRender, VarispeedSpinDownHalvesThePitchAtHalfRateAndNeverClicks)
{
    constexpr double hz = 440.0;
    constexpr double spinOn = 0.5, spinOff = 5.0, length = 5.6;
    int32_t reportedLatency = 0, limiterLatency = 0;
    const auto output = render (beatLoop (hz, length),
                                { { spinOn, parameterInfo (HostParameter::spindown).id, 1.0f }, { spinOff, parameterInfo (HostParameter::spindown).id, 0.0f } },
                                [] (PluginProcessor& processor) { TestAccess::sharedState (processor).spindownEngine.store (SpindownEngineKind::varispeed); },
                                reportedLatency, limiterLatency);

    // Two bars at 120 BPM: the rate falls from 1 to 0 over 4 s, reaching a half after 2 s. Only
    // the limiter's look-ahead lies between the spin-down and the output.
    const size_t delay = static_cast<size_t> (limiterLatency);
    const size_t start = blockAfter (spinOn) + delay;
    const size_t spin = samplesIn (4.0);
    const size_t halfRate = start + spin / 2;
    const size_t finished = start + spin;
    const size_t release = blockAfter (spinOff) + delay;
    const size_t releaseLength = samplesIn (0.1);
    ASSERT_LT (finished, release) << "the premise: the spin has finished before it is released";

    const double heard = stretchtest::measuredHz (output, halfRate - samplesIn (0.05), halfRate + samplesIn (0.05));
    EXPECT_NEAR (12.0 * std::log2 (heard / hz), -12.0, 0.3);

    const float steady = largestStep (output, samplesIn (0.1), start - 1000);
    EXPECT_LT (largestStep (output, start - 1000, start + samplesIn (0.5)), 1.5f * steady) << "start";
    EXPECT_LT (largestStep (output, finished - samplesIn (1.0), release), 1.5f * steady) << "end";
    EXPECT_LT (peakOf (output, finished + 100, release), 1.0e-4f) << "silent once the spin has finished";
    EXPECT_LT (largestStep (output, release - 100, release + releaseLength + 1000), 1.5f * steady) << "release";

    const float live = peakOf (output, samplesIn (0.1), start);
    EXPECT_NEAR (peakOf (output, release + releaseLength, output.size()), live, 0.05f * live) << "back to the live signal";
}

// The STFT spin-down's schedule as its unit documents it, at 120 BPM and speed 0, for a spin
// whose first block is block 0. Every block's stretched output is queued at the block's rate
// (time ratio 1 + 4 x (1 - rate)); playing starts once the stretcher's latency has been
// produced and dropped and a whole block is queued. Each block played lowers the rate by two
// bars' step, divided more and more as the tempo heard (120 x rate) drops, and the block that
// would take it below 0 is the last.
class StftSpinSchedule
{
public:
    explicit StftSpinSchedule (size_t stretcherLatency) : latency (static_cast<double> (stretcherLatency))
    {
        const double nominalFall = blockSize / (2.0 * barSamples);
        double spinRate = 1.0, produced = 0.0;
        for (size_t block = 0; lastBlock == 0; ++block)
        {
            produced += (5.0 - 4.0 * spinRate) * blockSize;
            queue.push_back ({ produced, spinRate });
            if (! playing && produced - latency < blockSize)
                continue;
            if (! playing)
                firstPlayedBlock = block;
            playing = true;

            const double heardTempo = 120.0 * spinRate;
            const double divisor = heardTempo < 0.5 ? 90.0 : heardTempo < 2.0 ? 60.0 : heardTempo < 5.0 ? 30.0 : heardTempo < 20.0 ? 3.0 : 1.0;
            const double fall = nominalFall / divisor;
            if (fall >= spinRate)
                lastBlock = block;
            spinRate -= fall;
        }
    }

    // How many samples after the first block played the output reaches what was queued once
    // the rate had fallen to `spinRate`.
    size_t playedWhenQueuedAt (double spinRate) const
    {
        double queuedBefore = 0.0;
        for (const auto& queued : queue)
        {
            if (queued.rate <= spinRate)
                return static_cast<size_t> (queuedBefore - latency);
            queuedBefore = queued.end;
        }
        return 0;
    }

    size_t firstPlayedBlock = 0, lastBlock = 0;

private:
    struct Queued
    {
        double end, rate; // queue position after the block, and the rate it was queued at
    };
    double latency;
    bool playing = false;
    std::vector<Queued> queue;
};

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    const auto at = std::mismatch (a.begin() + static_cast<std::ptrdiff_t> (from), a.begin() + static_cast<std::ptrdiff_t> (to),
                                   b.begin() + static_cast<std::ptrdiff_t> (from));
    return static_cast<size_t> (at.first - a.begin());
}

TEST (ChopAndSpindownRender, StftSpinDownPrimesThenGlidesThePitchDownWithTheRateAndNeverClicks)
{
    constexpr double hz = 440.0;
    constexpr double spinOn = 0.5, spinOff = 14.0, spinOnAgain = 15.0, length = 15.5;
    const auto loop = beatLoop (hz, length);
    const auto useStft = [] (PluginProcessor& processor) { TestAccess::sharedState (processor).spindownEngine.store (SpindownEngineKind::original); };
    int32_t reportedLatency = 0, limiterLatency = 0;
    const auto live = render (loop, {}, useStft, reportedLatency, limiterLatency);
    const auto output = render (loop,
                                { { spinOn, parameterInfo (HostParameter::spindown).id, 1.0f },
                                  { spinOff, parameterInfo (HostParameter::spindown).id, 0.0f },
                                  { spinOnAgain, parameterInfo (HostParameter::spindown).id, 1.0f } },
                                useStft, reportedLatency, limiterLatency);

    // At speed 0 the reported latency is the stretcher's at ratio 1, the latency the spin-down's
    // own stretcher starts with; only the limiter's look-ahead lies between the spin-down and
    // the output.
    const size_t delay = static_cast<size_t> (limiterLatency);
    const size_t latency = static_cast<size_t> (reportedLatency - limiterLatency);
    const StftSpinSchedule schedule (latency);
    const size_t start = blockAfter (spinOn) + delay;
    const size_t firstPlayed = start + schedule.firstPlayedBlock * blockSize;
    const size_t end = start + (schedule.lastBlock + 1) * blockSize;
    const size_t off = blockAfter (spinOff) + delay;
    ASSERT_LT (end + 4 * blockSize, off) << "the premise: the spin has finished before it is switched off";

    // Priming passes the live signal untouched until the stretcher's latency is produced; the
    // first block played then starts the crossfade with the live sample itself. Switching the
    // spin off returns the live signal at once, and the next spin primes afresh.
    for (const size_t spinStart : { start, blockAfter (spinOnAgain) + delay })
    {
        SCOPED_TRACE ("spin from sample " + std::to_string (spinStart));
        const size_t from = spinStart == start ? 0 : off;
        const size_t differs = firstDifference (output, live, from, output.size());
        EXPECT_GE (differs, spinStart + latency) << "the live signal passes while priming";
        EXPECT_LT (differs, spinStart + (schedule.firstPlayedBlock + 1) * blockSize) << "then the stretched signal comes in";
    }

    // The queue grows while the time ratio rises, so what is heard was queued well before: its
    // pitch is that of the rate it was queued at.
    for (const double queuedRate : { 0.75, 0.5, 0.25 })
    {
        const size_t at = firstPlayed + schedule.playedWhenQueuedAt (queuedRate);
        const double heard = stretchtest::measuredHz (output, at - samplesIn (0.05), at + samplesIn (0.05));
        EXPECT_NEAR (12.0 * std::log2 (heard / hz), -12.0 * (1.0 - queuedRate), 0.5) << "queued at rate " << queuedRate;
    }

    const float steady = largestStep (output, samplesIn (0.1), start - 1000);
    EXPECT_LT (largestStep (output, start - 1000, firstPlayed + samplesIn (1.0)), 1.5f * steady) << "start";
    EXPECT_LT (largestStep (output, end - samplesIn (1.0), off), 1.5f * steady) << "end";
    EXPECT_GT (peakOf (output, end - samplesIn (0.5), end - 4 * blockSize), 1.0e-3f) << "playing up to the end of the schedule";
    EXPECT_LT (peakOf (output, end + 4 * blockSize, off), 1.0e-6f) << "silent once the spin has finished";
}
} // namespace
