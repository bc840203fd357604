// Sound quality of our StftStretcher against Rubber Band's R2 and R3 real-time engines (reference
// points only), measured with the same signals and measurements as the stretcher's unit tests:
// pitch and level of a 440 Hz sine, level of pink noise, and the residual against the input at
// ratio 1, each engine aligned by the latency it reports itself; then the programme-material
// measurements (drum attacks and decays, the stereo image, speech); then the measures against an
// ideal made by additive synthesis at the target pitch and length (spectral distance, sidebands
// beside a tone, spectrum colour, drum tails, clicks). Every benchmark renders its case once and
// reports the result as a counter; a markdown table follows the runs.

#include "../tests/unit/StretchMaterial.h"
#include "InstrumentPhrases.h"
#include "StretchProbes.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include "engine/stretch/RealFft.h"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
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
    spectral::SplitResolutionStretch library (1592612839u);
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

// The long-frame unit alone, as the library's units were before it split the band: the anchor
// for what the short-frame units add or cost.
Rendered longUnitAlone (const Channels& input, double ratio, float semitones)
{
    spectral::SpectralStretch unit (1592612839u);
    unit.presetDefault (static_cast<int> (input.size()), rate);
    unit.setTransposeSemitones (semitones, 8000.0f / rate);
    return { stretch (unit, withTail (input), ratio, blockSize), latencyFor (unit.blockSamples(), ratio) };
}

using Engine = Rendered (*) (const Channels&, double, float);
Rendered r2 (const Channels& x, double r, float s) { return rubberBand (RubberBand::RubberBandStretcher::OptionEngineFaster, x, r, s); }
Rendered r3 (const Channels& x, double r, float s) { return rubberBand (RubberBand::RubberBandStretcher::OptionEngineFiner, x, r, s); }

constexpr const char* longUnitName = "long unit alone";
const std::pair<const char*, Engine> engines[] = { { "ours", ours }, { "R2", r2 }, { "R3", r3 }, { longUnitName, longUnitAlone } };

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
    bool withLongUnit = false; // the long unit alone runs too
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

// Eight harmonics of 220 Hz falling as 1/k, every partial scaled by multiplier: the input at 1,
// and at the shifted pitch the ideal a perfect stretcher would put out.
std::vector<float> harmonicTone (int samples, double multiplier)
{
    std::vector<float> out (static_cast<std::size_t> (samples), 0.0f);
    for (int k = 1; k <= 8; ++k)
        for (int n = 0; n < samples; ++n)
            out[static_cast<std::size_t> (n)] += static_cast<float> (0.25 / k * std::sin (2.0 * pi * 220.0 * k * multiplier * n / rate + 0.7 * k));
    return out;
}

// Noise with a pink spectrum made by additive synthesis: partials at random frequencies spread
// evenly on a log scale from 40 Hz to 12 kHz (so equal power per octave), random phases, every
// frequency scaled by multiplier. At 1 it is the input; at a shifted pitch and the stretched
// length it is what a perfect engine would put out, with the same partials in the same bands.
std::vector<float> additivePinkNoise (int samples, double multiplier)
{
    constexpr int partials = 3000;
    std::minstd_rand random (31);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<double> sum (static_cast<std::size_t> (samples), 0.0);
    for (int i = 0; i < partials; ++i)
    {
        const double hz = 40.0 * std::pow (12000.0 / 40.0, unit (random)) * multiplier;
        const double phase = 2.0 * pi * unit (random);
        if (hz >= 0.5 * rate)
            continue;
        // A rotating phasor: one complex multiply per sample instead of a sine.
        const std::complex<double> step = std::polar (1.0, 2.0 * pi * hz / rate);
        std::complex<double> phasor = std::polar (0.01, phase);
        for (auto& x : sum)
        {
            x += phasor.imag();
            phasor *= step;
        }
    }
    return { sum.begin(), sum.end() };
}

// Strongest component 15 to 200 Hz from the tone at hz, relative to the tone.
double besideTone (const std::vector<double>& power, double hz, int size)
{
    const auto bin = [&] (double f) { return static_cast<std::ptrdiff_t> (std::lround (f * size / rate)); };
    double tone = 0.0, beside = 0.0;
    for (auto k = bin (hz - 10.0); k <= bin (hz + 10.0); ++k)
        tone += power[static_cast<std::size_t> (k)];
    for (const double side : { -1.0, 1.0 })
        for (auto k = bin (hz + side * 15.0); k != bin (hz + side * 200.0); k += static_cast<std::ptrdiff_t> (side))
            beside = std::max (beside, power[static_cast<std::size_t> (k)]);
    return powerDb (beside / tone);
}

// Level of [from, to) of the output against [inputFrom, inputTo) of the input, all channels
// together, in dB.
double levelAgainst (const Channels& out, std::size_t from, std::size_t to, const Channels& input, std::size_t inputFrom, std::size_t inputTo)
{
    double outPower = 0.0, inputPower = 0.0;
    for (std::size_t c = 0; c < out.size(); ++c)
    {
        outPower += std::pow (rms (out[c], from, to), 2.0);
        inputPower += std::pow (rms (input[c], inputFrom, inputTo), 2.0);
    }
    return powerDb (outPower / inputPower);
}

// The level of the drums' hits (the first 15 ms after each onset) and of their decays (the rest
// of each gap), each against the input's, in dB. Stretched, each decay fills more time, so the
// decays are held against the input's scaled by how much longer they became. The ideal slows
// every envelope down, hits included: its first 15 ms hold what the input's first 15 / ratio ms
// held, and its decays take in the rest of the input's first 15 ms as well, so both read above
// 0. A stretch that keeps its hits as short as the input's reads nearer 0 on both, and the whole
// level below 0 dB, since its hits fill less of the time.
struct HitAndDecay
{
    double hitDb;
    double decayDb;
};

namespace drumparts
{
    constexpr double hitSeconds = 0.015;

    // Energy of the hits' first hitSamples and of the rest of each gap, with the input's onsets
    // placed at scale * onset + offset.
    std::pair<double, double> energies (const Channels& audio, double scale, std::size_t offset, double hitSamples)
    {
        double hits = 0.0, decays = 0.0;
        for (int hit = 0; hit < drumHits; ++hit)
        {
            const auto start = offset + static_cast<std::size_t> (scale * drumOnset (hit));
            const auto end = offset + static_cast<std::size_t> (scale * (drumOnset (hit) + drumStep));
            for (const auto& channel : audio)
                for (auto n = start; n < std::min (end, channel.size()); ++n)
                    (static_cast<double> (n - start) < hitSamples ? hits : decays) += static_cast<double> (channel[n]) * channel[n];
        }
        return { hits, decays };
    }

    HitAndDecay against (const Channels& input, double ratio, std::pair<double, double> measured)
    {
        const auto [inputHits, inputDecays] = energies (input, 1.0, 0, hitSeconds * rate);
        const double decaysLonger = (ratio * drumStep - hitSeconds * rate) / (drumStep - hitSeconds * rate);
        return { powerDb (measured.first / inputHits), powerDb (measured.second / (decaysLonger * inputDecays)) };
    }
} // namespace drumparts

HitAndDecay drumHitAndDecayLevels (const Channels& x, double ratio, int latency, const Channels& input)
{
    return drumparts::against (input, ratio, drumparts::energies (x, ratio, static_cast<std::size_t> (latency), drumparts::hitSeconds * rate));
}

// The same for the input with every envelope slowed down by ratio: what the output's first 15 ms
// hold, its first 15 / ratio ms held, ratio times as long.
HitAndDecay idealDrumHitAndDecayLevels (const Channels& input, double ratio)
{
    const auto [hits, decays] = drumparts::energies (input, 1.0, 0, drumparts::hitSeconds * rate / ratio);
    return drumparts::against (input, ratio, { ratio * hits, ratio * decays });
}

// Energy in the second half of the gap after each drum hit relative to its first 50 ms, in dB.
double drumTailDb (const Channels& x, double ratio, int latency)
{
    double burst = 0.0, tail = 0.0;
    const auto energy = [&] (double from, double to)
    {
        double sum = 0.0;
        for (const auto& channel : x)
            for (auto n = static_cast<std::size_t> (from); n < std::min (static_cast<std::size_t> (to), channel.size()); ++n)
                sum += static_cast<double> (channel[n]) * channel[n];
        return sum;
    };
    for (int hit = 0; hit < drumHits; ++hit)
    {
        const double start = ratio * drumOnset (hit) + latency;
        burst += energy (start, start + ratio * samplesFor (0.05));
        tail += energy (start + 0.5 * ratio * drumStep, start + ratio * drumStep);
    }
    return powerDb (tail / burst);
}

// The input with every frequency scaled by multiplier, as a perfect engine puts it out at any
// length: read at multiplier input samples per output sample through a Hann-windowed sinc. Read
// faster than it was made, the sinc's cut-off comes down with it, so that nothing folds back
// from above the output's Nyquist frequency.
Channels scaledInFrequency (const Channels& input, double multiplier)
{
    constexpr int halfTaps = 64;
    const double cutoff = std::min (1.0, 1.0 / multiplier);
    const double reach = halfTaps / cutoff; // input samples either side
    Channels out;
    for (const auto& channel : input)
    {
        std::vector<float> scaled (static_cast<std::size_t> (static_cast<double> (channel.size()) / multiplier));
        for (std::size_t n = 0; n < scaled.size(); ++n)
        {
            const double at = static_cast<double> (n) * multiplier;
            double sum = 0.0;
            const auto first = static_cast<std::ptrdiff_t> (std::ceil (at - reach));
            const auto last = static_cast<std::ptrdiff_t> (std::floor (at + reach));
            for (auto i = std::max<std::ptrdiff_t> (first, 0); i <= std::min<std::ptrdiff_t> (last, static_cast<std::ptrdiff_t> (channel.size()) - 1); ++i)
            {
                const double x = (at - static_cast<double> (i)) * cutoff;
                const double sinc = x != 0.0 ? std::sin (pi * x) / (pi * x) : 1.0;
                sum += channel[static_cast<std::size_t> (i)] * cutoff * sinc * (0.5 + 0.5 * std::cos (pi * x / halfTaps));
            }
            scaled[n] = static_cast<float> (sum);
        }
        out.push_back (std::move (scaled));
    }
    return out;
}

std::string idealFigure (double value)
{
    char text[40];
    std::snprintf (text, sizeof text, "ideal %.2f", value);
    return text;
}

void addIdealReferenceCases (std::vector<Case>& list)
{
    struct Setting { double ratio; float semitones; };
    const auto multiplierOf = [] (float semitones) { return std::pow (2.0, semitones / 12.0); };
    const auto idealSteady = [] (double ratio) { return std::pair { static_cast<std::size_t> (ratio * settleSamples), static_cast<std::size_t> (ratio * (inputSamples - settleSamples)) }; };
    constexpr int distanceSize = 4096;
    constexpr int sidebandSize = 16384;

    for (const auto& s : { Setting { 1.0, -12.0f }, Setting { 1.0, 12.0f }, Setting { 1.5, 7.0f }, Setting { 1.5, -5.0f }, Setting { 2.0, 0.0f } })
        list.push_back ({ label ("harmonic tone spectral distance, 40 dB range (dB)", s.ratio, s.semitones), "ideal 0", [=] (Engine engine)
                          {
                              const auto out = engine ({ harmonicTone (inputSamples, 1.0) }, s.ratio, s.semitones);
                              const auto [from, to] = steadyPart (out, s.ratio);
                              const auto ideal = harmonicTone (static_cast<int> (s.ratio * inputSamples), multiplierOf (s.semitones));
                              const auto [idealFrom, idealTo] = idealSteady (s.ratio);
                              return spectralDistance (powerSpectrum (out.audio, from, to, distanceSize, false),
                                                       powerSpectrum ({ ideal }, idealFrom, idealTo, distanceSize, false), distanceSize);
                          } });

    for (const auto& s : { Setting { 1.0, 0.0f }, Setting { 1.0, -12.0f }, Setting { 1.0, 12.0f }, Setting { 1.5, -5.0f }, Setting { 1.5, 7.0f } })
    {
        const double target = 440.0 * multiplierOf (s.semitones);
        list.push_back ({ label ("sine residual beside the tone (dB)", s.ratio, s.semitones), idealFigure (besideTone (powerSpectrum ({ sine (target, inputSamples) }, 0, inputSamples, sidebandSize, true), target, sidebandSize)), [=] (Engine engine)
                          {
                              const auto out = engine ({ sine (440.0, inputSamples) }, s.ratio, s.semitones);
                              const auto [from, to] = steadyPart (out, s.ratio);
                              return besideTone (powerSpectrum (out.audio, from, to, sidebandSize, true), target, sidebandSize);
                          } });
    }

    const auto drumInput = drums();
    const auto drumLength = drumInput[0].size();
    // Ratio 2 at -12 st is half speed, where speed and pitch move together.
    // Ratio 1 at ±12 st is the pitch moved with no stretch.
    // With the pitch moved, the input's bands and the output's fall differently on the bins, so
    // even the input scaled exactly in frequency scores above 0: that score is the ideal.
    const auto drumPower = powerSpectrum (drumInput, 0, drumLength, distanceSize, false);
    std::map<float, std::string> drumColourIdeal { { 0.0f, "ideal 0" } };
    for (const float semitones : { -12.0f, 12.0f })
    {
        const auto scaled = scaledInFrequency (drumInput, multiplierOf (semitones));
        drumColourIdeal[semitones] = idealFigure (colourError (powerSpectrum (scaled, 0, scaled[0].size(), distanceSize, false), drumPower, multiplierOf (semitones), distanceSize));
    }
    for (const auto& s : { Setting { 1.5, 0.0f }, Setting { 2.0, 0.0f }, Setting { 2.0, 12.0f }, Setting { 2.0, -12.0f }, Setting { 1.0, 12.0f }, Setting { 1.0, -12.0f } })
        list.push_back ({ label ("drums spectrum colour error (dB)", s.ratio, s.semitones), drumColourIdeal.at (s.semitones), [=] (Engine engine)
                          {
                              const auto out = engine (drumInput, s.ratio, s.semitones);
                              const auto from = static_cast<std::size_t> (out.latency);
                              const auto to = from + static_cast<std::size_t> (s.ratio * static_cast<double> (drumLength));
                              return colourError (powerSpectrum (out.audio, from, to, distanceSize, false), drumPower, multiplierOf (s.semitones), distanceSize);
                          } });

    for (const double ratio : { 1.5, 2.0 })
    {
        list.push_back ({ label ("drums level error (dB)", ratio, 0.0f), "ideal 0", [=] (Engine engine)
                          {
                              const auto out = engine (drumInput, ratio, 0.0f);
                              const auto from = static_cast<std::size_t> (out.latency);
                              const auto to = from + static_cast<std::size_t> (ratio * static_cast<double> (drumLength));
                              return levelAgainst (out.audio, from, to, drumInput, 0, drumLength);
                          } });
        const auto ideal = idealDrumHitAndDecayLevels (drumInput, ratio);
        list.push_back ({ label ("drums level error of the hits, first 15 ms (dB)", ratio, 0.0f), idealFigure (ideal.hitDb), [=] (Engine engine)
                          {
                              const auto out = engine (drumInput, ratio, 0.0f);
                              return drumHitAndDecayLevels (out.audio, ratio, out.latency, drumInput).hitDb;
                          } });
        list.push_back ({ label ("drums level error of the decays (dB)", ratio, 0.0f), idealFigure (ideal.decayDb), [=] (Engine engine)
                          {
                              const auto out = engine (drumInput, ratio, 0.0f);
                              return drumHitAndDecayLevels (out.audio, ratio, out.latency, drumInput).decayDb;
                          } });
    }

    const auto inputTail = drumTailDb (drumInput, 1.0, 0);
    for (const auto& s : { Setting { 2.0, 0.0f }, Setting { 2.0, 12.0f } })
        list.push_back ({ label ("drum burst tail growth (dB)", s.ratio, s.semitones), "ideal 0", [=] (Engine engine)
                          {
                              const auto out = engine (drumInput, s.ratio, s.semitones);
                              return drumTailDb (out.audio, s.ratio, out.latency) - inputTail;
                          } });

    // A still tone, and one with vibrato whose partials cross bins as they move: the same
    // settings, each against its ideal's own score.
    const PitchMotion vibrato { 250.0, 5.5, 15.0 };
    const auto addClickScores = [&] (const std::string& name, double hz, const std::function<std::vector<float> (int, double, double)>& tone)
    {
        for (const auto& s : { Setting { 1.5, 12.0f }, Setting { 1.5, -12.0f }, Setting { 1.0, 12.0f } })
        {
            const auto ideal = tone (static_cast<int> (s.ratio * inputSamples), multiplierOf (s.semitones), s.ratio);
            const auto [idealFrom, idealTo] = idealSteady (s.ratio);
            const double fundamental = hz * multiplierOf (s.semitones);
            list.push_back ({ label ((name + " click score (dB)").c_str(), s.ratio, s.semitones), idealFigure (clickScore (ideal, idealFrom, idealTo, fundamental)), [=] (Engine engine)
                              {
                                  const auto out = engine ({ tone (inputSamples, 1.0, 1.0) }, s.ratio, s.semitones);
                                  const auto [from, to] = steadyPart (out, s.ratio);
                                  return clickScore (out.audio[0], from, to, fundamental);
                              } });
        }
    };
    addClickScores ("harmonic tone", 220.0, [] (int samples, double multiplier, double) { return harmonicTone (samples, multiplier); });
    addClickScores ("tone 250 Hz with vibrato", vibrato.hz, [vibrato] (int samples, double multiplier, double ratio)
                    { return movingHarmonicTone (vibrato, samples, multiplier, ratio); });
}


double median (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The grid of conditions over which the programme material is judged: every time ratio with
// every pitch change, plain playback (ratio 1, 0 st) left out.
struct Condition
{
    double ratio;
    int semitones;
};

const std::vector<Condition>& gridConditions()
{
    static const auto conditions = []
    {
        std::vector<Condition> list;
        for (const double ratio : { 1.0, 1.5, 2.0 })
            for (const int semitones : { -12, -5, 0, 7, 12 })
                if (ratio != 1.0 || semitones != 0)
                    list.push_back ({ ratio, semitones });
        return list;
    }();
    return conditions;
}

// Material with what a perfect stretcher would put out under each condition.
struct GridMaterial
{
    std::string name;
    Channels input;
    std::function<std::optional<Channels> (const Condition&)> ideal;
    bool steady; // compared after it has settled, away from both ends; otherwise whole
    bool isTone;      // a harmonic tone alone
    bool hasPartials; // not noise
};

std::vector<GridMaterial> gridMaterials()
{
    std::vector<GridMaterial> list;
    struct Tone { const char* name; PitchMotion motion; };
    const Tone tones[] = { { "tone 80 Hz, vibrato 5 Hz ±25 ct", { 80.0, 5.0, 25.0 } },
                           { "tone 150 Hz, vibrato 6.5 Hz ±40 ct", { 150.0, 6.5, 40.0 } },
                           { "tone 250 Hz, vibrato 5.5 Hz ±15 ct", { 250.0, 5.5, 15.0 } },
                           { "tone 400 Hz, vibrato 4 Hz ±10 ct", { 400.0, 4.0, 10.0 } },
                           { "tone 500 Hz, vibrato 6 Hz ±40 ct", { 500.0, 6.0, 40.0 } },
                           { "tone 100 Hz gliding up 2 st/s", { 100.0, 0.0, 0.0, 2.0 } },
                           { "tone 300 Hz gliding down 3 st/s, vibrato 5 Hz ±20 ct", { 300.0, 5.0, 20.0, -3.0 } } };
    for (const auto& tone : tones)
        list.push_back ({ tone.name, { movingHarmonicTone (tone.motion, inputSamples) }, [motion = tone.motion] (const Condition& c)
                          { return std::optional<Channels> ({ movingHarmonicTone (motion, static_cast<int> (c.ratio * inputSamples), std::exp2 (c.semitones / 12.0), c.ratio) }); },
                          true, true, true });
    list.push_back ({ "pink noise", { additivePinkNoise (inputSamples, 1.0) }, [] (const Condition& c)
                      { return std::optional<Channels> ({ additivePinkNoise (static_cast<int> (c.ratio * inputSamples), std::exp2 (c.semitones / 12.0)) }); },
                      true, false, false });
    for (const auto& phrase : instrumentPhrases())
        if (auto input = renderPhrase (phrase))
            list.push_back ({ phrase.name, std::move (*input), [phrase] (const Condition& c) { return idealPhrase (phrase, c.ratio, c.semitones); }, false, false, true });
        else
            std::fprintf (stderr, "no %s: fluidsynth and the soundfont come from scripts/setup-bench.sh\n", phrase.name.c_str());
    return list;
}

// One engine's figures for a material under one condition.
struct CellFigures
{
    double distance; // spectral distance to the ideal in a 40 dB range, dB
    double colour;   // third-octave shape against the ideal's, dB
    double level;    // level against the input's, dB
};

constexpr int gridColourSize = 16384;
constexpr double gridColourLowest = 50.0;

struct IdealSpectra
{
    std::vector<double> distance, colour;
};

// The ideal's spectra, made once per material and condition and shared by the engines.
const IdealSpectra& idealSpectra (const GridMaterial& material, std::size_t condition)
{
    static std::map<std::pair<std::string, std::size_t>, IdealSpectra> made;
    const auto key = std::pair { material.name, condition };
    if (const auto it = made.find (key); it != made.end())
        return it->second;
    const auto& c = gridConditions()[condition];
    IdealSpectra spectra;
    if (const auto ideal = material.ideal (c))
    {
        const auto length = ideal->front().size();
        const auto from = material.steady ? static_cast<std::size_t> (c.ratio * settleSamples) : 0;
        const auto to = material.steady ? length - static_cast<std::size_t> (c.ratio * settleSamples) : length;
        spectra = { powerSpectrum (*ideal, from, to, 4096, false), powerSpectrum (*ideal, from, to, gridColourSize, false) };
    }
    return made[key] = std::move (spectra);
}

const std::vector<CellFigures>& gridFigures (const GridMaterial& material, const char* engineName, Engine engine)
{
    static std::map<std::pair<std::string, std::string>, std::vector<CellFigures>> made;
    const auto key = std::pair { material.name, std::string (engineName) };
    if (const auto it = made.find (key); it != made.end())
        return it->second;
    std::vector<CellFigures> figures;
    const auto inputLength = material.input.front().size();
    std::vector<float> inputSum;
    for (std::size_t i = 0; i < gridConditions().size(); ++i)
    {
        const auto& c = gridConditions()[i];
        const auto& ideal = idealSpectra (material, i);
        const auto out = engine (material.input, c.ratio, static_cast<float> (c.semitones));
        std::size_t from, to, inputFrom, inputTo;
        if (material.steady)
        {
            std::tie (from, to) = steadyPart (out, c.ratio);
            inputFrom = settleSamples;
            inputTo = inputLength - settleSamples;
        }
        else
        {
            from = static_cast<std::size_t> (out.latency);
            to = std::min (from + static_cast<std::size_t> (c.ratio * static_cast<double> (inputLength)), out.audio.front().size());
            inputFrom = 0;
            inputTo = inputLength;
        }
        figures.push_back ({ spectralDistance (powerSpectrum (out.audio, from, to, 4096, false), ideal.distance, 4096),
                             colourError (powerSpectrum (out.audio, from, to, gridColourSize, false), ideal.colour, 1.0, gridColourSize, gridColourLowest),
                             levelAgainst (out.audio, from, to, material.input, inputFrom, inputTo) });
    }
    return made[key] = std::move (figures);
}

// A measure over every condition: the table shows its median and its worst cell.
struct GridRow
{
    std::string row;
    std::function<std::vector<double> (const char*, Engine)> measure; // lower is better
    const std::vector<Condition>* conditions = &gridConditions();
    bool withLongUnit = false; // the long unit alone runs too
};

std::string conditionLabel (const Condition& c)
{
    char text[40];
    std::snprintf (text, sizeof text, "%g %+d", c.ratio, c.semitones);
    return text;
}

void addGridRows (std::vector<GridRow>& list)
{
    static const auto materials = gridMaterials();
    for (const auto& material : materials)
    {
        const auto figure = [&material] (double CellFigures::*member, bool magnitude)
        {
            return [&material, member, magnitude] (const char* name, Engine engine)
            {
                std::vector<double> values;
                for (const auto& cell : gridFigures (material, name, engine))
                    values.push_back (magnitude ? std::abs (cell.*member) : cell.*member);
                return values;
            };
        };
        // Third-octave bands of a harmonic tone fall between its partials, and the distance of
        // noise is ruled by its fine structure, which no listener follows.
        if (material.hasPartials)
            list.push_back ({ material.name + ": spectral distance, 40 dB range (dB)", figure (&CellFigures::distance, false) });
        if (! material.isTone)
            list.push_back ({ material.name + ": colour error (dB)", figure (&CellFigures::colour, false) });
        list.push_back ({ material.name + ": |level error| (dB)", figure (&CellFigures::level, true) });
    }

    list.push_back ({ "sine fading in over 10 ms: largest second difference at its onset against the ideal's (×)", [] (const char*, Engine engine)
                      {
                          std::vector<double> values;
                          for (const auto& c : gridConditions())
                          {
                              const auto out = engine ({ fadingInSine (440.0, 44100) }, c.ratio, static_cast<float> (c.semitones));
                              const double onset = c.ratio * fadingInSineStart + out.latency;
                              double largest = 0.0;
                              for (auto n = static_cast<std::size_t> (onset - c.ratio * samplesFor (0.05)); n < static_cast<std::size_t> (onset + c.ratio * samplesFor (0.3)); ++n)
                                  largest = std::max (largest, std::abs (static_cast<double> (out.audio[0][n]) - 2.0 * out.audio[0][n - 1] + out.audio[0][n - 2]));
                              // A sine's second difference peaks at its amplitude times 2 - 2 cos w.
                              const double w = 2.0 * pi * 440.0 * std::exp2 (c.semitones / 12.0) / rate;
                              values.push_back (largest / (fadingInSineLevel * (2.0 - 2.0 * std::cos (w))));
                          }
                          return values;
                      } });
}


// Conditions of a sweep: every ratio with every pitch change.
std::vector<Condition> sweep (std::initializer_list<double> ratios, std::initializer_list<int> semitones)
{
    std::vector<Condition> list;
    for (const double ratio : ratios)
        for (const int s : semitones)
            list.push_back ({ ratio, s });
    return list;
}

// The input as tape read faster by the pitch factor plays it, made once per material and pitch.
const Channels& onTape (const std::string& name, const Channels& input, int semitones)
{
    static std::map<std::pair<std::string, int>, Channels> made;
    const auto key = std::pair { name, semitones };
    if (const auto it = made.find (key); it == made.end())
        made[key] = semitones == 0 ? input : scaledInFrequency (input, std::exp2 (semitones / 12.0));
    return made[key];
}

// Where several frame lengths meet: a chord raised, a sine off varispeed, clicks on every kind of
// material, a drum groove pitched, and a wide vibrato lowered.
void addProbeRows (std::vector<GridRow>& list)
{
    static const auto raised = sweep ({ 1.0, 1.5, 2.0 }, { 7, 12 });
    list.push_back ({ "held chord (A3 C4 E4), raised: spectral distance, 40 dB range (dB)", [] (const char*, Engine engine)
                      {
                          std::vector<double> values;
                          const auto input = heldChord (inputSamples);
                          for (const auto& c : raised)
                          {
                              const auto out = engine ({ input }, c.ratio, static_cast<float> (c.semitones));
                              const auto [from, to] = steadyPart (out, c.ratio);
                              const auto ideal = heldChord (static_cast<int> (c.ratio * inputSamples), std::exp2 (c.semitones / 12.0), c.ratio);
                              const auto idealFrom = static_cast<std::size_t> (c.ratio * settleSamples);
                              const auto idealTo = static_cast<std::size_t> (c.ratio * (inputSamples - settleSamples));
                              values.push_back (spectralDistance (powerSpectrum (out.audio, from, to, 4096, false), powerSpectrum ({ ideal }, idealFrom, idealTo, 4096, false), 4096));
                          }
                          return values;
                      },
                      &raised, true });

    // Varispeed (2 −12 st) reads the input at speed and is exact; these cells are not.
    static const auto offVarispeed = sweep ({ 1.5, 2.0, 4.0 }, { -12, -7, -5, 7, 12 });
    list.push_back ({ "sine 440 Hz off varispeed: strongest component 15-200 Hz beside the tone (dB)", [] (const char*, Engine engine)
                      {
                          std::vector<double> values;
                          for (const auto& c : offVarispeed)
                          {
                              const auto out = engine ({ sine (440.0, inputSamples) }, c.ratio, static_cast<float> (c.semitones));
                              const auto [from, to] = steadyPart (out, c.ratio);
                              values.push_back (besideTone (powerSpectrum (out.audio, from, to, 16384, true), 440.0 * std::exp2 (c.semitones / 12.0), 16384));
                          }
                          return values;
                      },
                      &offVarispeed, true });

    // Clicks on every kind of material: the click score (the loudest block of the second
    // difference against the median block, blocks a period of the tone long, or 10 ms) over what
    // a perfect stretcher's output scores. Tones, the chord and the sine have that ideal exactly,
    // over their steady part; drums, chords in stereo and speech are held against the input as
    // tape read faster by the pitch factor plays it, from the end of their first 0.1 s (their
    // lead-in) on. Channels are summed.
    struct Family
    {
        std::string name;
        Channels input;
        double hz; // blocks of a period at this frequency, before the pitch moves
        std::function<std::vector<float> (int, double, double)> ideal; // samples, multiplier, ratio; empty: tape
    };
    static const std::vector<Family> families = [] {
        const PitchMotion vibrato { 250.0, 5.5, 15.0 };
        std::vector<Family> f;
        f.push_back ({ "harmonic tone 220 Hz", { harmonicTone (inputSamples, 1.0) }, 220.0, [] (int n, double m, double) { return harmonicTone (n, m); } });
        f.push_back ({ "tone 250 Hz with vibrato", { movingHarmonicTone (vibrato, inputSamples) }, 250.0,
                       [vibrato] (int n, double m, double r) { return movingHarmonicTone (vibrato, n, m, r); } });
        f.push_back ({ "held chord", { heldChord (inputSamples) }, 220.0, [] (int n, double m, double r) { return heldChord (n, m, r); } });
        f.push_back ({ "sine 440 Hz", { sine (440.0, inputSamples) }, 440.0, [] (int n, double m, double) { return sine (440.0 * m, n); } });
        f.push_back ({ "drums", drums(), 100.0, {} });
        f.push_back ({ "drum groove", stretchprobes::drumGroove().audio, 100.0, {} });
        f.push_back ({ "stereo chords", chords(), 100.0, {} });
        if (const auto spoken = speech(); ! spoken.empty())
            f.push_back ({ "speech", { spoken }, 100.0, {} });
        return f;
    }();
    const auto mono = [] (const Channels& x)
    {
        std::vector<float> sum (x.front().size(), 0.0f);
        for (const auto& channel : x)
            for (std::size_t n = 0; n < sum.size(); ++n)
                sum[n] += channel[n];
        return sum;
    };
    for (const auto& family : families)
        list.push_back ({ family.name + ": click score over the ideal's (dB)", [&family, mono] (const char*, Engine engine)
                          {
                              std::vector<double> values;
                              for (const auto& c : gridConditions())
                              {
                                  const double m = std::exp2 (c.semitones / 12.0);
                                  const double blockHz = family.ideal ? family.hz * m : family.hz;
                                  const auto out = engine (family.input, c.ratio, static_cast<float> (c.semitones));
                                  const auto length = static_cast<double> (family.input.front().size());
                                  double score, idealScore;
                                  if (family.ideal)
                                  {
                                      const auto [from, to] = steadyPart (out, c.ratio);
                                      score = clickScore (mono (out.audio), from, to, blockHz);
                                      idealScore = clickScore (family.ideal (static_cast<int> (c.ratio * length), m, c.ratio), static_cast<std::size_t> (c.ratio * settleSamples),
                                                               static_cast<std::size_t> (c.ratio * (length - settleSamples)), blockHz);
                                  }
                                  else
                                  {
                                      const auto from = static_cast<std::size_t> (c.ratio * samplesFor (0.1) + out.latency);
                                      const auto to = std::min (static_cast<std::size_t> (c.ratio * length + out.latency), out.audio.front().size());
                                      score = clickScore (mono (out.audio), from, to, blockHz);
                                      const auto tape = mono (onTape (family.name, family.input, c.semitones));
                                      idealScore = clickScore (tape, static_cast<std::size_t> (samplesFor (0.1) / m), tape.size(), blockHz);
                                  }
                                  values.push_back (std::max (0.0, score - idealScore));
                              }
                              return values;
                          },
                          &gridConditions(), true });

    // A groove pitched up and down: its colour against the input's with every band moved by the
    // pitch factor, from 40 Hz so that the kick's fundamental counts, and its hits' timing.
    static const auto pitched = sweep ({ 1.0, 1.5, 2.0, 4.0 }, { -12, -7, 7, 12 });
    struct GrooveCell
    {
        double colour, medianLate, worstLate;
    };
    static const auto groove = stretchprobes::drumGroove();
    const auto grooveCells = [] (const char* name, Engine engine) -> const std::vector<GrooveCell>&
    {
        static std::map<std::string, std::vector<GrooveCell>> made;
        if (const auto it = made.find (name); it != made.end())
            return it->second;
        const auto inputPower = powerSpectrum (groove.audio, 0, groove.audio.front().size(), gridColourSize, false);
        std::vector<GrooveCell> cells;
        for (const auto& c : pitched)
        {
            const auto out = engine (groove.audio, c.ratio, static_cast<float> (c.semitones));
            const auto from = static_cast<std::size_t> (out.latency);
            const auto to = std::min (from + static_cast<std::size_t> (c.ratio * static_cast<double> (groove.audio.front().size())), out.audio.front().size());
            auto late = stretchprobes::hitLateness (groove.audio, groove.mainHits, out.audio, c.ratio, out.latency);
            for (auto& l : late)
                l = std::abs (l);
            cells.push_back ({ colourError (powerSpectrum (out.audio, from, to, gridColourSize, false), inputPower, std::exp2 (c.semitones / 12.0), gridColourSize, 40.0),
                               median (late), *std::max_element (late.begin(), late.end()) });
        }
        return made[name] = std::move (cells);
    };
    const auto grooveRow = [&] (const char* row, double GrooveCell::*member)
    {
        list.push_back ({ std::string ("drum groove, pitched: ") + row, [grooveCells, member] (const char* name, Engine engine)
                          {
                              std::vector<double> values;
                              for (const auto& cell : grooveCells (name, engine))
                                  values.push_back (cell.*member);
                              return values;
                          },
                          &pitched });
    };
    grooveRow ("colour error against the input moved by the pitch factor (dB)", &GrooveCell::colour);
    grooveRow ("median |hit lateness| (ms)", &GrooveCell::medianLate);
    grooveRow ("largest |hit lateness| (ms)", &GrooveCell::worstLate);

    static const auto lowered = sweep ({ 1.0, 1.5, 2.0, 4.0 }, { -12, -7 });
    list.push_back ({ "tone 196 Hz, vibrato 4.5 Hz ±60 ct, lowered: pitch error of harmonics 1-3, RMS (cents)", [] (const char*, Engine engine)
                      {
                          const stretchtest::PitchMotion motion { 196.0, 4.5, 60.0 };
                          std::vector<double> values;
                          for (const auto& c : lowered)
                          {
                              const auto out = engine ({ movingHarmonicTone (motion, inputSamples) }, c.ratio, static_cast<float> (c.semitones));
                              const auto [from, to] = steadyPart (out, c.ratio);
                              values.push_back (stretchprobes::pitchErrorCents (out.audio[0], from, to, motion, std::exp2 (c.semitones / 12.0), c.ratio, out.latency));
                          }
                          return values;
                      },
                      &lowered });
}

std::map<std::string, std::map<std::string, double>> results; // row, engine
std::map<std::string, std::map<std::string, std::vector<double>>> gridResults; // row, engine


void printHeader (const char* first)
{
    std::printf ("\n| %s |", first);
    for (const auto& engine : engines)
        std::printf (" %s |", engine.first);
    std::printf ("\n|---|");
    for (std::size_t i = 0; i < std::size (engines); ++i)
        std::printf ("---|");
    std::printf ("\n");
}

// Rows run in this invocation only (a filter may leave some out).
void printTable (const std::vector<Case>& list)
{
    printHeader ("measurement | bar");
    for (const auto& c : list)
    {
        const auto& row = results[c.row];
        if (row.empty())
            continue;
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

// Median and worst cell of each row, then every cell, a table for each set of conditions.
void printGridTables (const std::vector<GridRow>& list)
{
    std::printf ("\nMedian / worst over each row's conditions (unless listed with the row: ratio 1, 1.5, 2 with -12, -5, 0, +7, +12 st; not ratio 1 at 0 st):\n");
    printHeader ("measurement");
    for (const auto& g : list)
    {
        if (gridResults[g.row].empty())
            continue;
        std::printf ("| %s |", g.row.c_str());
        for (const auto& [name, engine] : engines)
        {
            const auto& values = gridResults[g.row][name];
            if (values.empty())
                std::printf (" |");
            else
                std::printf (" %.2f / %.2f |", median (values), *std::max_element (values.begin(), values.end()));
        }
        std::printf ("\n");
    }

    std::vector<const std::vector<Condition>*> sets;
    for (const auto& g : list)
        if (std::find (sets.begin(), sets.end(), g.conditions) == sets.end())
            sets.push_back (g.conditions);
    for (const auto* conditions : sets)
    {
        std::printf ("\nEvery cell (engines in the order above):\n\n| measurement |");
        for (const auto& c : *conditions)
            std::printf (" %s |", conditionLabel (c).c_str());
        std::printf ("\n|---|");
        for (std::size_t i = 0; i < conditions->size(); ++i)
            std::printf ("---|");
        std::printf ("\n");
        for (const auto& g : list)
        {
            if (g.conditions != conditions || gridResults[g.row].empty())
                continue;
            std::printf ("| %s |", g.row.c_str());
            for (std::size_t i = 0; i < conditions->size(); ++i)
            {
                for (const auto& [name, engine] : engines)
                {
                    const auto& values = gridResults[g.row][name];
                    if (values.size() > i)
                        std::printf (" %.2f", values[i]);
                    else if (name != longUnitName || g.withLongUnit)
                        std::printf (" -");
                }
                std::printf (" |");
            }
            std::printf ("\n");
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    std::vector<Case> list;
    addTestSignalCases (list);
    addMaterialCases (list);
    addIdealReferenceCases (list);
    const auto runs = [] (const char* name, bool withLongUnit) { return withLongUnit || std::string (name) != longUnitName; };
    for (const auto& c : list)
        for (const auto& [name, engine] : engines)
        {
            if (! runs (name, c.withLongUnit))
                continue;
            benchmark::RegisterBenchmark ((c.row + " / " + name).c_str(), [c, name = std::string (name), engine = engine] (benchmark::State& state)
            {
                double value = 0.0;
                for (auto _ : state)
                    value = c.measure (engine);
                state.counters["value"] = value;
                results[c.row][name] = value;
            })->Iterations (1)->Unit (benchmark::kMillisecond);
        }

    std::vector<GridRow> grid;
    addGridRows (grid);
    addProbeRows (grid);
    for (const auto& g : grid)
        for (const auto& [name, engine] : engines)
        {
            if (! runs (name, g.withLongUnit))
                continue;
            benchmark::RegisterBenchmark ((g.row + " / " + name).c_str(), [g, name, engine = engine] (benchmark::State& state)
            {
                std::vector<double> values;
                for (auto _ : state)
                    values = g.measure (name, engine);
                state.counters["median"] = median (values);
                state.counters["worst"] = *std::max_element (values.begin(), values.end());
                gridResults[g.row][name] = values;
            })->Iterations (1)->Unit (benchmark::kMillisecond);
        }

    benchmark::RunSpecifiedBenchmarks();
    printTable (list);
    printGridTables (grid);
    benchmark::Shutdown();
    return 0;
}
