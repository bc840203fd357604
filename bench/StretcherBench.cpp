// CPU cost of stretching one second of stereo 48 kHz audio, in 512-sample blocks, at time
// ratios 1, 2 and 5: our StftStretcher against Rubber Band's R2 and R3 real-time engines
// (reference points only). After the runs, each engine's cost is printed relative to ours.

#include "engine/StftStretcher.h"

#include "CpuTimeReporter.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = sampleRate / blockSize;

// A chord over quiet noise: partials for the phase tracking and noise for the peak picking.
juce::AudioBuffer<float> testBlocks()
{
    juce::AudioBuffer<float> audio (2, sampleRate);
    std::minstd_rand random (17);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    for (int i = 0; i < sampleRate; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        const auto chord = static_cast<float> (0.2 * (std::sin (2 * M_PI * 220 * t) + std::sin (2 * M_PI * 277.2 * t) + std::sin (2 * M_PI * 329.6 * t)));
        audio.setSample (0, i, chord + noise (random));
        audio.setSample (1, i, chord + noise (random));
    }
    return audio;
}

void ours (benchmark::State& state)
{
    const auto ratio = static_cast<float> (state.range (0));
    const auto audio = testBlocks();
    StftStretcher stretcher (1592612839u);
    stretcher.prepare (sampleRate, 2);
    stretcher.setPitchAndRatio (0.0f, ratio);
    juce::AudioBuffer<float> block (2, blockSize), output (2, blockSize * 6);

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, audio, c, b * blockSize, blockSize);
            stretcher.process (block, output);
            benchmark::DoNotOptimize (output.getReadPointer (0));
        }
}

void rubberBand (benchmark::State& state, RubberBand::RubberBandStretcher::Options engine)
{
    using RubberBand::RubberBandStretcher;
    const auto ratio = static_cast<double> (state.range (0));
    const auto audio = testBlocks();
    RubberBandStretcher stretcher (sampleRate, 2, RubberBandStretcher::OptionProcessRealTime | engine, ratio, 1.0);
    std::vector<float> left (blockSize * 16), right (blockSize * 16);
    float* out[] = { left.data(), right.data() };

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            const float* in[] = { audio.getReadPointer (0, b * blockSize), audio.getReadPointer (1, b * blockSize) };
            stretcher.process (in, blockSize, false);
            while (stretcher.available() > 0)
                benchmark::DoNotOptimize (stretcher.retrieve (out, std::min<size_t> (static_cast<size_t> (stretcher.available()), left.size())));
        }
}

void rubberBandR2 (benchmark::State& state) { rubberBand (state, RubberBand::RubberBandStretcher::OptionEngineFaster); }
void rubberBandR3 (benchmark::State& state) { rubberBand (state, RubberBand::RubberBandStretcher::OptionEngineFiner); }

BENCHMARK (ours)->Arg (1)->Arg (2)->Arg (5)->Unit (benchmark::kMillisecond);
BENCHMARK (rubberBandR2)->Arg (1)->Arg (2)->Arg (5)->Unit (benchmark::kMillisecond);
BENCHMARK (rubberBandR3)->Arg (1)->Arg (2)->Arg (5)->Unit (benchmark::kMillisecond);

void printComparison (const CpuTimeReporter& reporter)
{
    std::printf ("\n| ratio | ours (CPU s per s of audio) | R2 | R3 | R2 / ours | R3 / ours |\n|---|---|---|---|---|---|\n");
    for (const std::string ratio : { "1", "2", "5" })
    {
        const double a = reporter.cpuSecondsOf ("ours/" + ratio);
        const double r2 = reporter.cpuSecondsOf ("rubberBandR2/" + ratio), r3 = reporter.cpuSecondsOf ("rubberBandR3/" + ratio);
        if (a > 0.0)
            std::printf ("| %s | %.4f | %.4f | %.4f | %.2f | %.2f |\n", ratio.c_str(), a, r2, r3, r2 / a, r3 / a);
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printComparison (reporter);
    benchmark::Shutdown();
    return 0;
}
