#include "support/ProcessorFixture.h"
#include "render/HostParameterAccess.h"
#include "support/RenderTestSignals.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;

std::size_t milliseconds (double ms) { return static_cast<std::size_t> (ms * sampleRate / 1000.0); }

// Simple mode at speed 0 with the pitch given, fed a -12 dBFS 440 Hz sine that begins with the
// first block the host plays, as when the user presses play in a loud passage; returns the first
// channel of the output.
std::vector<float> renderSineFromTheFirstSample (float semitones, int blockSize, std::size_t length)
{
    TestHost host;
    host.prepare (sampleRate, blockSize);
    render::floatParameter (host.processor, HostParameter::pitch)->setValueNotifyingHost (render::floatParameter (host.processor, HostParameter::pitch)->convertTo0to1 (semitones));

    const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
    const double step = 2.0 * juce::MathConstants<double>::pi * 440.0 / sampleRate;
    std::vector<float> output;
    for (std::size_t start = 0; output.size() < length; start += static_cast<std::size_t> (blockSize))
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < host.buffer.getNumChannels(); ++ch)
                host.buffer.setSample (ch, i, amplitude * static_cast<float> (std::sin (step * static_cast<double> (start + static_cast<std::size_t> (i)))));
        host.processBuffer();
        output.insert (output.end(), host.buffer.getReadPointer (0), host.buffer.getReadPointer (0) + blockSize);
    }
    return output;
}
} // namespace

TEST (PitchedStart, TheFirstMomentsOfARaisedToneAreNoLouderThanItsSteadyLevel)
{
    // The attack out of silence is carried by one frame, and the frames after it leave out its
    // first moments; raised, their partials spread back into that gap, where the carrying frame
    // is raised to make up for them: a burst of about 5 ms, up to 10 dB over the steady level.
    struct Case { float semitones; int blockSize; };
    for (const auto& c : { Case { 3.0f, 512 }, Case { 6.0f, 512 }, Case { 12.0f, 512 }, Case { 3.0f, 64 }, Case { 6.0f, 1000 } })
    {
        const auto out = renderSineFromTheFirstSample (c.semitones, c.blockSize, 2 * static_cast<std::size_t> (sampleRate));
        std::size_t begin = 0;
        while (begin < out.size() && std::abs (out[begin]) < 1.0e-3f)
            ++begin;
        ASSERT_LT (begin + milliseconds (1000), out.size()) << "no output";

        const float startPeak = rendertest::peakOf (out, begin, begin + milliseconds (100));
        const float steadyPeak = rendertest::peakOf (out, begin + milliseconds (500), begin + milliseconds (1000));
        EXPECT_LE (20.0f * std::log10 (startPeak / steadyPeak), 2.0f) << c.semitones << " st, blocks of " << c.blockSize;
    }
}
