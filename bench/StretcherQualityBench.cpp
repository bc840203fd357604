// Sound quality of our StftStretcher against Rubber Band's R2 and R3 real-time engines (reference
// points only), measured with the same signals and measurements as the stretcher's unit tests:
// pitch and level of a 440 Hz sine, level of pink noise, and the residual against the input at
// ratio 1, each engine aligned by the latency it reports itself; then the programme-material
// measurements (drum attacks and decays, the stereo image, speech). Every benchmark renders its
// case once and reports the result as a counter; a markdown table follows the runs.

#include "../tests/unit/StretchMaterial.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace stretchtest;

namespace
{
constexpr int blockSize = 512;
constexpr int inputSamples = 3 * 44100;
constexpr int settleSamples = 22050; // input left out at both ends of a steady measurement

// Output in which input sample t appears at ratio * t + latency.
struct Rendered
{
    Channels audio;
    int latency;
};

// Enough silence after the input for every engine to have put out all of it.
Channels withTail (const Channels& input)
{
    auto padded = input;
    for (auto& channel : padded)
        channel.resize (channel.size() + 4 * 8192, 0.0f);
    return padded;
}

// The library as the product's unit configures it.
Rendered ours (const Channels& input, double ratio, float semitones)
{
    spectral::SpectralStretch library (1592612839u);
    library.presetDefault (static_cast<int> (input.size()), rate);
    library.setTransposeSemitones (semitones, 8000.0f / rate);
    return { stretch (library, withTail (input), ratio, blockSize), latencyFor (library.blockSamples(), ratio) };
}

// Fed the start pad the library asks for, with the start delay it reports trimmed, so that the
// output lines up with the input at ratio * t.
Rendered rubberBand (RubberBand::RubberBandStretcher::Options engine, const Channels& input, double ratio, float semitones)
{
    using RubberBand::RubberBandStretcher;
    const auto channels = input.size();
    RubberBandStretcher stretcher (static_cast<std::size_t> (rate), channels, RubberBandStretcher::OptionProcessRealTime | engine, ratio,
                                   std::pow (2.0, semitones / 12.0));
    Channels padded (channels, std::vector<float> (stretcher.getPreferredStartPad(), 0.0f));
    const auto tail = withTail (input);
    for (std::size_t c = 0; c < channels; ++c)
        padded[c].insert (padded[c].end(), tail[c].begin(), tail[c].end());
    auto toDrop = static_cast<std::size_t> (stretcher.getStartDelay());

    Rendered rendered { Channels (channels), 0 };
    Channels chunk (channels, std::vector<float> (1 << 16));
    std::vector<float*> out (channels);
    std::vector<const float*> in (channels);
    for (std::size_t start = 0; start + blockSize <= padded[0].size(); start += blockSize)
    {
        for (std::size_t c = 0; c < channels; ++c)
        {
            in[c] = padded[c].data() + start;
            out[c] = chunk[c].data();
        }
        stretcher.process (in.data(), blockSize, false);
        while (stretcher.available() > 0)
        {
            const auto got = stretcher.retrieve (out.data(), std::min (static_cast<std::size_t> (stretcher.available()), chunk[0].size()));
            const auto skip = std::min (toDrop, got);
            toDrop -= skip;
            for (std::size_t c = 0; c < channels; ++c)
                rendered.audio[c].insert (rendered.audio[c].end(), chunk[c].begin() + static_cast<std::ptrdiff_t> (skip),
                                          chunk[c].begin() + static_cast<std::ptrdiff_t> (got));
        }
    }
    return rendered;
}

using Engine = Rendered (*) (const Channels&, double, float);
Rendered r2 (const Channels& x, double r, float s) { return rubberBand (RubberBand::RubberBandStretcher::OptionEngineFaster, x, r, s); }
Rendered r3 (const Channels& x, double r, float s) { return rubberBand (RubberBand::RubberBandStretcher::OptionEngineFiner, x, r, s); }

const std::pair<const char*, Engine> engines[] = { { "ours", ours }, { "R2", r2 }, { "R3", r3 } };

// Output range that holds only settled input.
std::pair<std::size_t, std::size_t> steadyPart (const Rendered& rendered, double ratio)
{
    const auto at = [&] (int t) { return static_cast<std::size_t> (ratio * t + rendered.latency); };
    return { at (settleSamples), std::min (at (inputSamples - settleSamples), rendered.audio[0].size()) };
}

struct Case
{
    std::string row;
    std::string bar;
    std::function<double (Engine)> measure;
};

std::string label (const char* what, double ratio, float semitones)
{
    char text[120];
    std::snprintf (text, sizeof text, "%s, ratio %g, %+g st", what, ratio, static_cast<double> (semitones));
    return text;
}

void addTestSignalCases (std::vector<Case>& list)
{
    struct Setting { double ratio; float semitones; };
    for (const auto& s : { Setting { 1.0, 0.0f }, Setting { 2.0, 0.0f }, Setting { 5.0, 0.0f }, Setting { 1.0, 12.0f }, Setting { 1.0, -12.0f }, Setting { 1.0, 7.0f } })
    {
        const auto sineOut = [s] (Engine engine) { return engine ({ sine (440.0, inputSamples) }, s.ratio, s.semitones); };
        list.push_back ({ label ("sine pitch error (cents)", s.ratio, s.semitones), s.semitones == 0.0f ? "±1" : "±2", [=] (Engine engine)
                          {
                              const auto out = sineOut (engine);
                              const auto [from, to] = steadyPart (out, s.ratio);
                              return cents (measuredHz (out.audio[0], from, to), 440.0 * std::pow (2.0, s.semitones / 12.0));
                          } });
        list.push_back ({ label ("sine level error (dB)", s.ratio, s.semitones), "±0.5", [=] (Engine engine)
                          {
                              const auto out = sineOut (engine);
                              const auto [from, to] = steadyPart (out, s.ratio);
                              return decibels (rms (out.audio[0], from, to) / rms (sine (440.0, inputSamples), 0, inputSamples));
                          } });
    }
    for (const auto& s : { Setting { 1.0, 0.0f }, Setting { 2.0, 0.0f }, Setting { 5.0, 0.0f }, Setting { 1.0, -12.0f } })
        list.push_back ({ label ("pink noise level error (dB)", s.ratio, s.semitones), "±1", [=] (Engine engine)
                          {
                              const auto input = pinkNoise (inputSamples, 11);
                              const auto out = engine ({ input }, s.ratio, s.semitones);
                              const auto [from, to] = steadyPart (out, s.ratio);
                              return decibels (rms (out.audio[0], from, to) / rms (input, 0, input.size()));
                          } });
    for (const auto& [what, input] : { std::pair { "white noise", whiteNoise (inputSamples, 7) }, std::pair { "tone and clicks", toneWithClicks (inputSamples) } })
        list.push_back ({ std::string ("residual at ratio 1 (dB), ") + what, "≤ −50", [input = input] (Engine engine)
                          {
                              const auto out = engine ({ input }, 1.0, 0.0f);
                              return residualDb (input, out.audio[0], out.latency);
                          } });
}

void addMaterialCases (std::vector<Case>& list)
{
    const auto drumInput = drums();
    const auto chordInput = chords();
    const auto spoken = speech();
    const auto wholeCoherence = [] (const Rendered& out, std::size_t length, double ratio)
    {
        return interChannelCoherence (out.audio, out.latency, static_cast<int> (ratio * static_cast<double> (length)) + out.latency);
    };
    // The input's own figures stand in the bar column.
    const auto inputAttack = typicalDrumAttack (drumInput, 1.0, 0);
    const auto reference = [] (double value)
    {
        char text[40];
        std::snprintf (text, sizeof text, "input %.3g", value);
        return std::string (text);
    };
    for (const double ratio : { 2.0, 0.5 })
    {
        list.push_back ({ label ("drum attack rise 10-90% (ms)", ratio, 0.0f), reference (inputAttack.riseMs), [=] (Engine engine)
                          {
                              const auto out = engine (drumInput, ratio, 0.0f);
                              return typicalDrumAttack (out.audio, ratio, out.latency).riseMs;
                          } });
        list.push_back ({ label ("drum pre-echo (dB)", ratio, 0.0f), reference (inputAttack.preEchoDb), [=] (Engine engine)
                          {
                              const auto out = engine (drumInput, ratio, 0.0f);
                              return typicalDrumAttack (out.audio, ratio, out.latency).preEchoDb;
                          } });
        list.push_back ({ label ("drum decay flatness", ratio, 0.0f), reference (decayFlatness (drumInput, 1.0, 0)), [=] (Engine engine)
                          {
                              const auto out = engine (drumInput, ratio, 0.0f);
                              return decayFlatness (out.audio, ratio, out.latency);
                          } });
        list.push_back ({ label ("stereo coherence, drums", ratio, 0.0f), reference (interChannelCoherence (drumInput, 0, static_cast<int> (drumInput[0].size()))), [=] (Engine engine)
                          { return wholeCoherence (engine (drumInput, ratio, 0.0f), drumInput[0].size(), ratio); } });
        list.push_back ({ label ("stereo coherence, chords", ratio, 0.0f), reference (interChannelCoherence (chordInput, 0, static_cast<int> (chordInput[0].size()))), [=] (Engine engine)
                          { return wholeCoherence (engine (chordInput, ratio, 0.0f), chordInput[0].size(), ratio); } });
        list.push_back ({ label ("speech L = R stays identical (1 = yes)", ratio, 0.0f), "1", [=] (Engine engine)
                          {
                              const auto out = engine ({ spoken, spoken }, ratio, 0.0f);
                              return out.audio[0] == out.audio[1] ? 1.0 : 0.0;
                          } });
        list.push_back ({ label ("speech envelope correlation", ratio, 0.0f), "input 1", [=] (Engine engine)
                          {
                              const auto out = engine ({ spoken }, ratio, 0.0f);
                              return envelopeCorrelation (spoken, out.audio[0], ratio, out.latency);
                          } });
    }
}

std::map<std::string, std::map<std::string, double>> results; // row, engine

void printTable (const std::vector<Case>& list)
{
    std::printf ("\n| measurement | bar | ours | R2 | R3 |\n|---|---|---|---|---|\n");
    for (const auto& c : list)
    {
        const auto& row = results[c.row];
        std::printf ("| %s | %s |", c.row.c_str(), c.bar.c_str());
        for (const auto& [name, engine] : engines)
        {
            const auto it = row.find (name);
            if (it == row.end())
                std::printf (" |");
            else
                std::printf (" %.2f |", it->second);
        }
        std::printf ("\n");
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    std::vector<Case> list;
    addTestSignalCases (list);
    addMaterialCases (list);
    for (const auto& c : list)
        for (const auto& [name, engine] : engines)
            benchmark::RegisterBenchmark ((c.row + " / " + name).c_str(), [c, name = std::string (name), engine = engine] (benchmark::State& state)
            {
                double value = 0.0;
                for (auto _ : state)
                    value = c.measure (engine);
                state.counters["value"] = value;
                results[c.row][name] = value;
            })->Iterations (1)->Unit (benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    printTable (list);
    benchmark::Shutdown();
    return 0;
}
