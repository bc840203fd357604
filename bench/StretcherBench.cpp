// CPU cost of stretching one second of stereo 48 kHz audio, in 512-sample blocks, at time
// ratios 1, 2 and 5 and with the pitch moved by +7 semitones at ratios 1 and 2: our StftStretcher
// against Rubber Band's R2 and R3 real-time engines (reference points only), and against its
// long-frame unit alone, the anchor for what the short-frame units cost. After the runs, each
// engine's cost is printed relative to ours.

#include "engine/StftStretcher.h"
#include "engine/stretch/SpectralStretch.h"

#include "CpuTimeReporter.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int blockSize = 512;
// Integer division gives 93 whole blocks, 47616 samples or about 0.992 s. Rounding down keeps the
// last read, 92 * 512 + 512, inside the 48000 samples that testBlocks makes.
constexpr int blocksPerSecond = sampleRate / blockSize;

// A chord over quiet noise: partials for the phase tracking and noise for the peak picking.
juce::AudioBuffer<float> testBlocks()
{
    juce::AudioBuffer<float> audio (2, sampleRate);
    // The fixed seed gives every engine and every run the same samples, so differences in cost
    // don't come from the input.
    std::minstd_rand random (17);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    for (int i = 0; i < sampleRate; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        const auto chord = static_cast<float> (0.2 * (std::sin (2 * M_PI * 220 * t) + std::sin (2 * M_PI * 277.2 * t) + std::sin (2 * M_PI * 329.6 * t)));
        // Each channel draws its own noise while the chord is shared, so left and right are
        // similar but not identical. The peak stays below 3 * 0.2 + 0.02 = 0.62.
        audio.setSample (0, i, chord + noise (random));
        audio.setSample (1, i, chord + noise (random));
    }
    return audio;
}

// Setup stays outside the timed loop. The stretcher keeps its state between iterations, so the
// input simply starts over at block 0 in mid-stream.
void ours (benchmark::State& state)
{
    const auto ratio = static_cast<float> (state.range (0));
    const auto semitones = static_cast<float> (state.range (1));
    const auto audio = testBlocks();
    StftStretcher stretcher (1592612839u);
    stretcher.prepare (sampleRate, 2);
    stretcher.setPitchAndRatio (semitones, ratio);
    // Six blocks hold 3072 samples per channel; the largest ratio, 5, needs 5 * 512 = 2560.
    juce::AudioBuffer<float> block (2, blockSize), output (2, blockSize * 6);

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            // The copy runs inside the timed loop, so it counts towards this engine's figure.
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, audio, c, b * blockSize, blockSize);
            stretcher.process (block, output);
            benchmark::DoNotOptimize (output.getReadPointer (0));
        }
}

// The long-frame unit alone, set up and fed as StftStretcher sets up and feeds its library.
void longUnitAlone (benchmark::State& state)
{
    const auto ratio = static_cast<double> (state.range (0));
    const auto semitones = static_cast<float> (state.range (1));
    const auto audio = testBlocks();
    spectral::SpectralStretch unit (1592612839u);
    unit.presetDefault (2, sampleRate);
    unit.setTransposeSemitones (semitones, 8000.0f / sampleRate);
    std::vector<float> left (blockSize * 6), right (blockSize * 6);
    float* out[] = { left.data(), right.data() };
    double remainder = 0.0;

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            const float* in[] = { audio.getReadPointer (0, b * blockSize), audio.getReadPointer (1, b * blockSize) };
            // Carrying the rounding error over keeps the total output within half a sample of
            // ratio times the input. At ratio 1.3, 665.6 gives 666 and leaves -0.4, then 665.2
            // gives 665 and leaves 0.2. The whole-number ratios in cases leave 0.
            const double exact = ratio * blockSize + remainder;
            const auto produced = static_cast<int> (std::round (exact));
            remainder = exact - produced;
            unit.process (in, blockSize, out, produced);
            benchmark::DoNotOptimize (left.data());
        }
}

void rubberBand (benchmark::State& state, RubberBand::RubberBandStretcher::Options engine)
{
    using RubberBand::RubberBandStretcher;
    const auto ratio = static_cast<double> (state.range (0));
    // Equal-tempered semitones become a frequency factor: 0 gives 1.0, +7 gives about 1.498.
    const auto pitchScale = std::pow (2.0, static_cast<double> (state.range (1)) / 12.0);
    const auto audio = testBlocks();
    RubberBandStretcher stretcher (sampleRate, 2, RubberBandStretcher::OptionProcessRealTime | engine, ratio, pitchScale);
    std::vector<float> left (blockSize * 16), right (blockSize * 16);
    float* out[] = { left.data(), right.data() };

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            const float* in[] = { audio.getReadPointer (0, b * blockSize), audio.getReadPointer (1, b * blockSize) };
            // False means that more input follows. The stream is never closed, so the same
            // stretcher can go on through all iterations.
            stretcher.process (in, blockSize, false);
            // A block of input may yield no output or several chunks, so the queue is drained
            // before the next block. Each retrieval is capped at the 8192 samples that the output
            // vectors hold.
            while (stretcher.available() > 0)
                benchmark::DoNotOptimize (stretcher.retrieve (out, std::min<size_t> (static_cast<size_t> (stretcher.available()), left.size())));
        }
}

// BENCHMARK takes a function of the state alone, so each engine option gets its own wrapper, whose
// name is also the key printComparison looks up.
void rubberBandR2 (benchmark::State& state) { rubberBand (state, RubberBand::RubberBandStretcher::OptionEngineFaster); }
void rubberBandR3 (benchmark::State& state) { rubberBand (state, RubberBand::RubberBandStretcher::OptionEngineFiner); }

// Time ratio and semitones.
void cases (benchmark::internal::Benchmark* b)
{
    // Args order sets state.range: 0 is the ratio, 1 the semitones. ArgNames puts both into the
    // benchmark's name, and printComparison repeats these five pairs, so change the two together.
    b->ArgNames ({ "ratio", "semitones" })->Args ({ 1, 0 })->Args ({ 2, 0 })->Args ({ 5, 0 })->Args ({ 1, 7 })->Args ({ 2, 7 })->Unit (benchmark::kMillisecond);
}

BENCHMARK (ours)->Apply (cases);
BENCHMARK (longUnitAlone)->Apply (cases);
BENCHMARK (rubberBandR2)->Apply (cases);
BENCHMARK (rubberBandR3)->Apply (cases);

void printComparison (const CpuTimeReporter& reporter)
{
    std::printf ("\n| ratio | semitones | ours (CPU s per s of input) | R2 | R3 | long unit alone | R2 / ours | R3 / ours | ours / long unit alone |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [ratio, semitones] : { std::pair { "1", "0" }, { "2", "0" }, { "5", "0" }, { "1", "7" }, { "2", "7" } })
    {
        // Rebuilds the registered name, such as "ours/ratio:2/semitones:7"; a renamed function or
        // argument must be renamed here too.
        const auto name = [&] (const char* engine) { return std::string (engine) + "/ratio:" + ratio + "/semitones:" + semitones; };
        const double a = reporter.cpuSecondsOf (name ("ours"));
        const double r2 = reporter.cpuSecondsOf (name ("rubberBandR2")), r3 = reporter.cpuSecondsOf (name ("rubberBandR3"));
        const double alone = reporter.cpuSecondsOf (name ("longUnitAlone"));
        // Our time divides the R2 and R3 columns, so a row without a positive one is skipped. With
        // 0.02 for ours and 0.05 for R2, the ratio column shows 2.50.
        if (a > 0.0)
            std::printf ("| %s | %s | %.4f | %.4f | %.4f | %.4f | %.2f | %.2f | %.2f |\n", ratio, semitones, a, r2, r3, alone, r2 / a, r3 / a,
                         alone > 0.0 ? a / alone : 0.0);
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Initialize must come before the run, as it reads the library's own flags, such as a filter,
    // from the command line. The reporter outlives the run because the comparison reads its
    // figures afterwards.
    benchmark::Initialize (&argc, argv);
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printComparison (reporter);
    benchmark::Shutdown();
    return 0;
}
