#include "StretchTestSignals.h"

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "render/RenderSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The whole plug-in rendered offline under a 120 BPM, 4/4 host: Chop mode cutting the slowed
// playback back to every bar line, and the varispeed spin-down slowing the output to a stop
// and returning to the live signal.

namespace
{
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
    limiterLatency = processor.realtimeManager->limiterLatency.load();
    return { result.output.getReadPointer (0), result.output.getReadPointer (0) + result.output.getNumSamples() };
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float step = 0.0f;
    for (auto i = from + 1; i < to; ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}

float peakOf (const std::vector<float>& x, size_t from, size_t to)
{
    float peak = 0.0f;
    for (auto i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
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
    const auto output = render (tonePerBar (hzPerBar, 0.4f), { { 0.0, ParameterIds::speed, -12.0f } },
                                [] (PluginProcessor& processor) { processor.playbackMode.store (PlaybackMode::chop); },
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
                                { { spinOn, ParameterIds::spindown, 1.0f }, { spinOff, ParameterIds::spindown, 0.0f } },
                                [] (PluginProcessor& processor) { processor.spindownEngine.store (SpindownEngineKind::varispeed); },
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
} // namespace
