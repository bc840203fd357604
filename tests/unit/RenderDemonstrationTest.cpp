#include "StretchTestSignals.h"
#include "support/TestAccess.h"

#include "processor/HostParameters.h"
#include "processor/PluginProcessor.h"
#include "render/RenderSession.h"

#include "support/RenderTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The whole plug-in rendered offline as a host would run it: what a listener hears at the
// slowest speed, in Stretch mode, through the limiter, on a jump to live and a transport restart.

namespace
{
using rendertest::largestStep;
using rendertest::peakOf;

constexpr double rate = 44100.0;
constexpr double pi = juce::MathConstants<double>::pi;

int samplesIn (double seconds, double sampleRate = rate) { return static_cast<int> (std::lround (seconds * sampleRate)); }

// A fresh processor driven by the offline renderer. The processor's fields may be set between
// construction and prepare(); parameters take their values before the first block.
struct Demo
{
    explicit Demo (std::vector<render::ParameterChange> parameters = {}, std::vector<render::TransportChange> transport = {})
        : session (processor, optionsFor (std::move (parameters), std::move (transport)))
    {
    }

    static render::RenderOptions optionsFor (std::vector<render::ParameterChange> parameters, std::vector<render::TransportChange> transport)
    {
        render::RenderOptions options;
        options.blockSize = 512;
        options.parameterChanges = std::move (parameters);
        options.transportChanges = std::move (transport);
        return options;
    }

    void prepare (double sampleRate = rate)
    {
        juce::String error;
        ASSERT_TRUE (session.prepare (1, sampleRate, error)) << error;
    }

    PluginProcessor processor;
    render::RenderSession session;
};

render::ParameterChange speed (float semitones) { return { 0.0, parameterInfo (HostParameter::speed).id, semitones }; }

// Mono, from sample `first` of an endless sine, so that consecutive pieces join seamlessly.
juce::AudioBuffer<float> sine (double hz, float amplitude, int length, int first = 0, double sampleRate = rate)
{
    juce::AudioBuffer<float> buffer (1, length);
    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, amplitude * static_cast<float> (std::sin (2.0 * pi * hz * (first + i) / sampleRate)));
    return buffer;
}

// The first channel of the pieces, one after the other.
std::vector<float> joined (std::initializer_list<const juce::AudioBuffer<float>*> pieces)
{
    std::vector<float> all;
    for (const auto* piece : pieces)
        all.insert (all.end(), piece->getReadPointer (0), piece->getReadPointer (0) + piece->getNumSamples());
    return all;
}

std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer) { return joined ({ &buffer }); }

// The energy centroids, in seconds, of the bursts of a signal that is near silence between them.
// A burst is a run of 5 ms frames louder than 1 % of the loudest frame's energy; runs less
// than 0.2 s apart belong to the same burst, since the stretcher smears a click over its window.
std::vector<double> burstCentres (const std::vector<float>& x)
{
    const size_t frame = static_cast<size_t> (samplesIn (0.005));
    std::vector<double> energy (x.size() / frame);
    for (size_t f = 0; f < energy.size(); ++f)
        for (size_t i = f * frame; i < (f + 1) * frame; ++i)
            energy[f] += static_cast<double> (x[i]) * x[i];
    const double threshold = 0.01 * *std::max_element (energy.begin(), energy.end());
    const size_t mergeFrames = 40;

    std::vector<double> centres;
    double weighted = 0.0, total = 0.0;
    size_t lastLoud = 0;
    const auto close = [&]
    {
        if (total > 0.0)
            centres.push_back (weighted / total / rate);
        weighted = total = 0.0;
    };
    for (size_t f = 0; f < energy.size(); ++f)
    {
        if (energy[f] <= threshold)
            continue;
        if (total > 0.0 && f - lastLoud > mergeFrames)
            close();
        for (size_t i = f * frame; i < (f + 1) * frame; ++i)
        {
            weighted += static_cast<double> (i) * x[i] * x[i];
            total += static_cast<double> (x[i]) * x[i];
        }
        lastLoud = f;
    }
    close();
    return centres;
}

TEST (RenderDemonstration, SlowestSpeedPlaysClicksTwiceAsFarApartAndFallsBehindHalfASecondPerSecond)
{
    Demo demo ({ speed (-12.0f) });
    demo.prepare();

    // Clicks 1 s apart. Only the first five seconds of input reach the output within ten
    // seconds, so the same five seconds are played twice.
    juce::AudioBuffer<float> clicks (1, samplesIn (5.0));
    clicks.clear();
    for (double at = 0.5; at < 5.0; at += 1.0)
        clicks.setSample (0, samplesIn (at), 1.0f);

    const auto first = demo.session.run (clicks);
    EXPECT_NEAR (first.secondsBehindLive, 2.5f, 0.01f);
    const auto second = demo.session.run (clicks);
    EXPECT_NEAR (second.secondsBehindLive, 5.0f, 0.01f);

    const auto centres = burstCentres (joined ({ &first.output, &second.output }));
    ASSERT_GE (centres.size(), 4u);
    for (size_t i = 1; i < centres.size(); ++i)
        EXPECT_NEAR (centres[i] - centres[i - 1], 2.0, 0.01) << "between clicks " << i - 1 << " and " << i;
}

struct PitchCase
{
    const char* name;
    int32_t mode;
    float speed, stretch;
    double expectedHz;
};

class RenderDemonstrationPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P (RenderDemonstrationPitch, SineComesOutAtThePitchOfTheMode)
{
    const auto& pitch = GetParam();
    Demo demo ({ speed (pitch.speed), { 0.0, parameterInfo (HostParameter::stretch).id, pitch.stretch } });
    TestAccess::sharedState (demo.processor).playbackMode.store (pitch.mode);
    demo.prepare();

    const auto result = demo.session.run (sine (440.0, 0.5f, samplesIn (2.0)));
    EXPECT_NEAR (stretchtest::measuredHz (samplesOf (result.output), (size_t) samplesIn (1.0), (size_t) samplesIn (2.0)),
                 pitch.expectedHz, pitch.expectedHz * 0.005);
}

INSTANTIATE_TEST_SUITE_P (
    Modes, RenderDemonstrationPitch,
    ::testing::Values (PitchCase { "SlowestSpeedHalvesIt", PlaybackMode::simple, -12.0f, 1.0f, 220.0 },
                       PitchCase { "StretchThreeQuartersKeepsIt", PlaybackMode::stretch, 0.0f, 0.75f, 440.0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

struct LatencyCase
{
    double sampleRate;
    int stretcherBlock, limiterLookahead;
};

void PrintTo (const LatencyCase& latency, std::ostream* out) { *out << latency.sampleRate << " Hz"; }

class RenderDemonstrationLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (RenderDemonstrationLatency, IsTheStretcherBlockPlusTheLookaheadWhileTheLimiterRuns)
{
    const auto& latency = GetParam();
    for (const bool limiterDisabled : { false, true })
    {
        Demo demo;
        TestAccess::sharedState (demo.processor).disableLimiter.store (limiterDisabled);
        demo.prepare (latency.sampleRate);
        const auto result = demo.session.run (sine (440.0, 0.5f, 512, 0, latency.sampleRate));
        EXPECT_EQ (result.reportedLatency, latency.stretcherBlock + (limiterDisabled ? 0 : latency.limiterLookahead))
            << (limiterDisabled ? "limiter disabled" : "limiter on");
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, RenderDemonstrationLatency,
                          ::testing::Values (LatencyCase { 44100.0, 5292, 220 }, LatencyCase { 48000.0, 5760, 240 }));

TEST (RenderDemonstration, ForwardReturnsToLiveThroughATwentyMillisecondFadeWithoutAStep)
{
    Demo demo ({ speed (-12.0f) });
    demo.prepare();
    // The jump drops ten seconds of output, 5 × hz periods of the halved pitch. With hz a
    // multiple of 0.2 even a hard cut would join the waveform seamlessly; here it would skip a
    // quarter period and show as a step.
    constexpr double hz = 227.25;
    const int behind = samplesIn (10.0);
    const auto slowed = demo.session.run (sine (hz, 0.5f, behind));
    ASSERT_NEAR (slowed.secondsBehindLive, 5.0f, 0.01f);

    TestAccess::sharedState (demo.processor).forwardRequested.store (true);
    const auto jump = demo.session.run (sine (hz, 0.5f, 512, behind));
    EXPECT_EQ (demo.processor.engine().readouts().forwardFadeRemaining.load(), samplesIn (0.02) - 512) << "the fade goes on";
    const auto after = demo.session.run (sine (hz, 0.5f, samplesIn (0.1), behind + 512));
    EXPECT_NEAR (after.secondsBehindLive, (512 + samplesIn (0.1)) / rate / 2.0, 0.005) << "only the lag built up since the jump";

    const auto output = joined ({ &slowed.output, &jump.output, &after.output });
    const auto jumpAt = static_cast<size_t> (behind);
    const float steadyStep = largestStep (output, jumpAt - (size_t) samplesIn (1.0), jumpAt - (size_t) samplesIn (0.1));
    EXPECT_LT (largestStep (output, jumpAt - 1, output.size()), 2.0f * steadyStep);
}

TEST (RenderDemonstration, TransportRestartEmptiesTheBacklog)
{
    // Stopped from 3.0 s to 3.1 s; after the restart the input is silent, so anything heard
    // then would come from before the stop.
    Demo demo ({ speed (-12.0f) }, { { 3.0, false }, { 3.1, true } });
    demo.prepare();
    auto input = sine (440.0, 0.5f, samplesIn (4.0));
    input.clear (samplesIn (3.0), input.getNumSamples() - samplesIn (3.0));
    const auto result = demo.session.run (input);
    const auto output = samplesOf (result.output);

    const auto restartBlock = static_cast<size_t> ((samplesIn (3.1) + 511) / 512 * 512);
    ASSERT_GT (peakOf (output, (size_t) samplesIn (2.5), (size_t) samplesIn (3.0)), 0.1f) << "the backlog was playing";
    EXPECT_LT (peakOf (output, restartBlock, output.size()), 1.0e-6f);
    EXPECT_NEAR (result.secondsBehindLive, (output.size() - restartBlock) / rate / 2.0, 0.005);
}

TEST (RenderDemonstration, NonFiniteInputComesOutFinite)
{
    Demo demo ({ speed (-5.0f) });
    demo.prepare();
    auto input = sine (440.0, 0.5f, samplesIn (1.0));
    for (int i = 300; i < input.getNumSamples(); i += 1000)
        input.setSample (0, i, i % 2000 == 300 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
    const auto output = samplesOf (demo.session.run (input).output);

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_TRUE (std::isfinite (output[i])) << "sample " << i;
    EXPECT_GT (peakOf (output, output.size() / 2, output.size()), 0.1f) << "the sine still plays";
}
} // namespace
