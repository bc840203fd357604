#pragma once

// Material and measures that probe a stretcher where several frame lengths meet: a drum groove
// with its hits' times, and a tone with a wide vibrato and its pitch track.

#include "../tests/unit/StretchMaterial.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace stretchprobes
{
using stretchtest::Channels;
using stretchtest::pi;
using stretchtest::rate;

// A two-bar groove at 100 beats per minute on a sixteenth grid, stereo: a kick whose pitch falls
// from 160 to 48 Hz with a beater click, a snare with its body and wires, ghost notes on the
// snare, closed hats of varying force, an open hat and a tom fill. Kick and snare hits fall
// off the beat as well as on it, some a sixteenth after a loud one.
struct Groove
{
    Channels audio;
    std::vector<int> mainHits; // onsets of the kick and snare hits, in input samples
};

inline Groove drumGroove()
{
    const int sixteenth = static_cast<int> (rate * 60.0 / 100.0 / 4.0);
    const int lead = stretchtest::samplesFor (0.1);
    const int steps = 32;
    const int length = lead + (steps + 6) * sixteenth;
    Groove groove { Channels (2, std::vector<float> (static_cast<std::size_t> (length), 0.0f)), {} };
    std::minstd_rand random (41);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const auto add = [&] (int at, float left, float right)
    {
        if (at >= 0 && at < length)
        {
            groove.audio[0][static_cast<std::size_t> (at)] += left;
            groove.audio[1][static_cast<std::size_t> (at)] += right;
        }
    };
    const auto kick = [&] (int start, float force)
    {
        double phase = 0.0;
        for (int n = 0; n < stretchtest::samplesFor (0.35); ++n)
        {
            const double t = n / static_cast<double> (rate);
            phase += 2.0 * pi * (48.0 + 112.0 * std::exp (-t / 0.025)) / rate;
            const double click = n < 90 ? 0.4 * std::exp (-n / 12.0) * uniform (random) : 0.0;
            const auto x = static_cast<float> (force * (0.9 * std::exp (-t / 0.09) * std::sin (phase) + click));
            add (start + n, x, x);
        }
    };
    const auto snare = [&] (int start, float force)
    {
        float lowPassed = 0.0f;
        for (int n = 0; n < stretchtest::samplesFor (0.25); ++n)
        {
            const double t = n / static_cast<double> (rate);
            lowPassed += 0.5f * (uniform (random) - lowPassed);
            const double body = 0.35 * std::exp (-t / 0.05) * (std::sin (2.0 * pi * 185.0 * t) + 0.5 * std::sin (2.0 * pi * 330.0 * t));
            const auto x = static_cast<float> (force * (body + 0.45 * std::exp (-t / 0.07) * lowPassed));
            add (start + n, 0.9f * x, 0.7f * x);
        }
    };
    const auto hat = [&] (int start, float force, double decay)
    {
        float previous = 0.0f;
        for (int n = 0; n < stretchtest::samplesFor (decay * 5.0); ++n)
        {
            const float white = uniform (random);
            const auto x = static_cast<float> (force * 0.25 * std::exp (-n / (decay * rate))) * (white - previous);
            previous = white;
            add (start + n, 0.5f * x, x);
        }
    };
    const auto tom = [&] (int start, double hz)
    {
        for (int n = 0; n < stretchtest::samplesFor (0.3); ++n)
        {
            const double t = n / static_cast<double> (rate);
            const auto x = static_cast<float> (0.5 * std::exp (-t / 0.12) * std::sin (2.0 * pi * hz * (1.0 + 0.3 * std::exp (-t / 0.02)) * t));
            add (start + n, x * (hz > 120.0 ? 0.8f : 0.5f), x * (hz > 120.0 ? 0.5f : 0.8f));
        }
    };
    // One character per sixteenth: K kick, S snare, g ghost, k kick and snare ghost, T/t toms.
    const char* const pattern = "K.g.S..KK.g.S.g." "K..KS.g..KK.STtt";
    for (int step = 0; step < steps; ++step)
    {
        const int at = lead + step * sixteenth;
        switch (pattern[step])
        {
            case 'K': kick (at, 1.0f); groove.mainHits.push_back (at); break;
            case 'S': snare (at, 1.0f); groove.mainHits.push_back (at); break;
            case 'g': snare (at, 0.2f); break;
            case 'T': tom (at, 140.0); break;
            case 't': tom (at, 95.0); break;
            default: break;
        }
        if (pattern[step] != 'T' && pattern[step] != 't')
            hat (at, step % 4 == 2 ? 1.0f : 0.45f + 0.1f * static_cast<float> (step % 3), step == 14 || step == 30 ? 0.12 : 0.015);
    }
    return groove;
}

// How late each of the given hits lands, in ms: its onset (where the envelope, followed back from
// the hit's peak, last lay under a quarter of it) in the output against its place at ratio times its onset in the
// input, found the same way, plus latency. Searched from 20 ms before that place to the hit's
// peak within 60 ms after, both times the ratio.
inline std::vector<double> hitLateness (const Channels& input, const std::vector<int>& hits, const Channels& out, double ratio, int latency)
{
    const auto inputEnvelope = stretchtest::shortEnvelope (input);
    const auto outEnvelope = stretchtest::shortEnvelope (out);
    const auto onsetNear = [] (const std::vector<double>& envelope, double at, double scale)
    {
        const auto last = static_cast<std::ptrdiff_t> (envelope.size()) - 1;
        const auto from = std::clamp (static_cast<std::ptrdiff_t> (at - scale * stretchtest::samplesFor (0.02)), std::ptrdiff_t { 0 }, last);
        const auto to = std::clamp (static_cast<std::ptrdiff_t> (at + scale * stretchtest::samplesFor (0.06)), std::ptrdiff_t { 0 }, last);
        auto peak = from;
        for (auto n = from; n <= to; ++n)
            peak = envelope[static_cast<std::size_t> (n)] > envelope[static_cast<std::size_t> (peak)] ? n : peak;
        auto onset = peak;
        while (onset > from && envelope[static_cast<std::size_t> (onset - 1)] >= 0.25 * envelope[static_cast<std::size_t> (peak)])
            --onset;
        return static_cast<double> (onset);
    };
    std::vector<double> late;
    for (const int hit : hits)
    {
        const double inputOnset = onsetNear (inputEnvelope, hit, 1.0);
        const double expected = ratio * inputOnset + latency;
        late.push_back (1000.0 * (onsetNear (outEnvelope, expected, ratio) - expected) / rate);
    }
    return late;
}

// The phase in cycles of the fundamental of the tone movingHarmonicTone makes, at every sample,
// with the motion slowed by ratio and every frequency scaled by multiplier.
inline std::vector<double> fundamentalCycles (const stretchtest::PitchMotion& motion, int samples, double multiplier, double ratio)
{
    std::vector<double> cycles (static_cast<std::size_t> (samples));
    double phase = 0.0;
    for (int n = 0; n < samples; ++n)
    {
        cycles[static_cast<std::size_t> (n)] = phase;
        phase += multiplier * motion.at ((n + 0.5) / (ratio * rate)) / rate;
    }
    return cycles;
}

// RMS in cents of how far the output's first three harmonics stray from the ideal's pitch track,
// over [from, to) of the output. Each harmonic is brought to 0 Hz by the ideal's own phase and
// measured through a Hann window of 2048 samples every 256; its frequency error is the phase
// change from one measurement to the next. The ideal is laid at the lag within ±10 ms of latency
// where the error is least, so that a few samples' difference in latency does not read as pitch.
inline double pitchErrorCents (const std::vector<float>& out, std::size_t from, std::size_t to, const stretchtest::PitchMotion& motion,
                               double multiplier, double ratio, int latency)
{
    constexpr int window = 2048;
    constexpr int hop = 256;
    constexpr int harmonics = 3;
    const auto cycles = fundamentalCycles (motion, static_cast<int> (out.size()), multiplier, ratio);
    std::vector<double> hann (window);
    for (int i = 0; i < window; ++i)
        hann[static_cast<std::size_t> (i)] = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / window);
    // Each harmonic's ideal phasor, conjugated, by ideal sample.
    std::vector<std::vector<std::complex<double>>> turns (harmonics);
    for (int k = 1; k <= harmonics; ++k)
        for (const double c : cycles)
            turns[static_cast<std::size_t> (k - 1)].push_back (std::polar (1.0, -2.0 * pi * k * c));
    const auto errorAt = [&] (int lag)
    {
        double squares = 0.0;
        int count = 0;
        for (int k = 1; k <= harmonics; ++k)
        {
            const auto& turn = turns[static_cast<std::size_t> (k - 1)];
            std::complex<double> previous {};
            for (auto start = std::max (from, static_cast<std::size_t> (std::max (lag, 0))); start + window <= to; start += hop)
            {
                std::complex<double> sum {};
                for (int i = 0; i < window; ++i)
                {
                    const auto n = start + static_cast<std::size_t> (i);
                    sum += hann[static_cast<std::size_t> (i)] * static_cast<double> (out[n]) * turn[n - static_cast<std::size_t> (lag)];
                }
                if (std::abs (previous) > 0.0)
                {
                    const double centre = static_cast<double> (start) + window / 2 - lag;
                    const double hz = k * multiplier * motion.at (centre / (ratio * rate));
                    const double error = std::arg (sum * std::conj (previous)) / (2.0 * pi * hop) * rate;
                    const double c = 1200.0 * std::log2 (std::max (hz + error, 1.0) / hz);
                    squares += c * c;
                    ++count;
                }
                previous = sum;
            }
        }
        return count > 0 ? std::sqrt (squares / count) : 0.0;
    };
    // In steps of a millisecond, then of a tenth around the best.
    const int coarse = stretchtest::samplesFor (0.001);
    int bestLag = latency;
    double best = errorAt (latency);
    for (int lag = latency - 10 * coarse; lag <= latency + 10 * coarse; lag += coarse)
        if (const double e = errorAt (lag); e < best)
            std::tie (best, bestLag) = std::pair { e, lag };
    const int centre = bestLag;
    for (int lag = centre - coarse / 2; lag <= centre + coarse / 2; lag += std::max (1, coarse / 10))
        best = std::min (best, errorAt (lag));
    return best;
}

} // namespace stretchprobes
