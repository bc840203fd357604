#pragma once

// Programme material for judging a time-stretch by ear-like measurements: synthesised drums and
// chords in stereo, spoken words from the system's speech synthesiser, and the measurements
// that stand in for listening (attack sharpness, pre-echo, the stereo image, ringing in the
// decays, the syllable envelope).

#include "StretchTestSignals.h"

#include "engine/stretch/RealFft.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numeric>
#include <vector>

namespace stretchtest
{
constexpr int drumStep = 11025; // eighth notes at 120 beats per minute
constexpr int drumHits = 16;
constexpr int drumLead = 4410;  // silence before the first hit

inline int samplesFor (double seconds) { return static_cast<int> (seconds * rate); }

// Input sample at which drum hit i starts.
inline int drumOnset (int hit) { return drumLead + hit * drumStep; }

// Kick and snare alternate on the beats, a hat plays every eighth; each hit starts at full level
// within a sample. The hat sits right of centre and reaches the right channel 10 samples late, the
// snare leans left, so the channels differ in level and in phase.
inline Channels drums()
{
    const int length = drumOnset (drumHits) + drumStep;
    Channels out (2, std::vector<float> (static_cast<std::size_t> (length), 0.0f));
    std::minstd_rand random (23);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const auto add = [&] (int at, int c, float x) { if (at < length) out[static_cast<std::size_t> (c)][static_cast<std::size_t> (at)] += x; };

    for (int hit = 0; hit < drumHits; ++hit)
    {
        const int start = drumOnset (hit);
        if (hit % 4 == 0)
        {
            // Kick: a sine falling from 150 to 50 Hz.
            double phase = 0.0;
            for (int n = 0; n < samplesFor (0.25); ++n)
            {
                const double t = n / static_cast<double> (rate);
                phase += 2.0 * pi * (50.0 + 100.0 * std::exp (-t / 0.03)) / rate;
                const auto x = static_cast<float> (0.8 * std::exp (-t / 0.06) * std::sin (phase + 0.5 * pi));
                add (start + n, 0, x);
                add (start + n, 1, x);
            }
        }
        else if (hit % 2 == 0)
        {
            // Snare: a 190 Hz body under a noise burst.
            for (int n = 0; n < samplesFor (0.2); ++n)
            {
                const double t = n / static_cast<double> (rate);
                const auto body = static_cast<float> (0.3 * std::exp (-t / 0.04) * std::cos (2.0 * pi * 190.0 * t));
                const auto x = body + static_cast<float> (0.5 * std::exp (-t / 0.05)) * uniform (random);
                add (start + n, 0, x);
                add (start + n, 1, 0.7f * x);
            }
        }
        // Hat: differentiated noise, short.
        float previous = 0.0f;
        for (int n = 0; n < samplesFor (0.08); ++n)
        {
            const float white = uniform (random);
            const auto x = static_cast<float> (0.3 * std::exp (-n / (0.02 * rate))) * (white - previous);
            previous = white;
            add (start + n, 0, 0.6f * x);
            add (start + n + 10, 1, x);
        }
    }
    return out;
}

// Two chords of detuned saw-like voices with a struck, decaying envelope. Each note has two voices
// a few cents apart, one mostly left and one mostly right.
inline Channels chords()
{
    const int chordLength = samplesFor (1.5);
    Channels out (2, std::vector<float> (static_cast<std::size_t> (2 * chordLength), 0.0f));
    const double chordNotes[2][3] = { { 261.63, 329.63, 392.0 }, { 220.0, 277.18, 329.63 } };
    for (int chord = 0; chord < 2; ++chord)
        for (const double hz : chordNotes[chord])
            for (int voice = 0; voice < 2; ++voice)
            {
                const double f = hz * (voice == 0 ? 0.998 : 1.002);
                const float toLeft = voice == 0 ? 0.8f : 0.35f;
                const float toRight = voice == 0 ? 0.35f : 0.8f;
                for (int n = 0; n < chordLength; ++n)
                {
                    const double t = n / static_cast<double> (rate);
                    const double envelope = std::min (1.0, t / 0.005) * std::exp (-t / 0.8);
                    double x = 0.0;
                    for (int harmonic = 1; harmonic <= 12 && harmonic * f < 16000.0; ++harmonic)
                        x += std::sin (2.0 * pi * harmonic * f * t + harmonic) / harmonic;
                    const auto i = static_cast<std::size_t> (chord * chordLength + n);
                    out[0][i] += static_cast<float> (0.06 * envelope * x) * toLeft;
                    out[1][i] += static_cast<float> (0.06 * envelope * x) * toRight;
                }
            }
    return out;
}

// How a sung or bowed tone's fundamental moves: a vibrato of peak depth vibratoCents around a
// centre that glides steadily by glideSemitonesPerSecond from hz.
struct PitchMotion
{
    double hz;
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;
    double glideSemitonesPerSecond = 0.0;

    // The fundamental at input time t seconds.
    double at (double t) const
    {
        return hz * std::exp2 ((vibratoCents / 100.0 * std::sin (2.0 * pi * vibratoHz * t) + glideSemitonesPerSecond * t) / 12.0);
    }
};

// The harmonics of a moving fundamental up to 5 kHz, falling as 1/k, fading in over 10 ms. With
// the defaults it is the input; with a pitch multiplier and a time ratio it is what a perfect
// stretcher puts out: every partial's frequency scaled by the multiplier and the motion slowed
// by the ratio, for samples output samples.
inline std::vector<float> movingHarmonicTone (const PitchMotion& motion, int samples, double multiplier = 1.0, double ratio = 1.0)
{
    double highest = motion.hz;
    for (int n = 0; n < samples; ++n)
        highest = std::max (highest, motion.at (n / (ratio * rate)));
    const int harmonics = std::max (1, static_cast<int> (5000.0 / highest));

    std::vector<float> out (static_cast<std::size_t> (samples));
    double phase = 0.0; // of the fundamental, in cycles
    for (int n = 0; n < samples; ++n)
    {
        double x = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            x += std::sin (2.0 * pi * k * phase) / k;
        const double fade = std::min (1.0, n / (0.01 * ratio * rate));
        out[static_cast<std::size_t> (n)] = static_cast<float> (0.2 * fade * x);
        // The midpoint rule keeps the phase of the slowed motion on that of the original.
        phase += multiplier * motion.at ((n + 0.5) / (ratio * rate)) / rate;
        phase -= std::floor (phase);
    }
    return out;
}

// Three held voices of a minor chord in close position (A3, C4, E4), each with twelve harmonics
// falling as 1/k and a slow vibrato of its own, every frequency scaled by multiplier and the
// motion slowed by ratio: at 1 and 1 the input, otherwise what a perfect stretcher puts out.
// Raised an octave, their partials lie 40 to 100 Hz apart around the split between the frame
// lengths, where a skirt grown on one of them reads at once beside the next.
inline std::vector<float> heldChord (int samples, double multiplier = 1.0, double ratio = 1.0)
{
    struct Voice { double hz, vibratoHz, cents, phase; };
    const Voice voices[] = { { 220.0, 4.7, 6.0, 0.3 }, { 261.63, 5.3, 5.0, 1.1 }, { 329.63, 5.9, 7.0, 2.0 } };
    std::vector<double> sum (static_cast<std::size_t> (samples), 0.0);
    for (const auto& voice : voices)
    {
        double cycles = voice.phase;
        for (int n = 0; n < samples; ++n)
        {
            const double t = (n + 0.5) / (ratio * rate);
            double x = 0.0;
            for (int k = 1; k <= 12 && k * voice.hz * multiplier < 16000.0; ++k)
                x += std::sin (2.0 * pi * k * cycles + k) / k;
            sum[static_cast<std::size_t> (n)] += 0.08 * std::min (1.0, n / (0.01 * ratio * rate)) * x;
            cycles += multiplier * voice.hz * std::exp2 (voice.cents / 1200.0 * std::sin (2.0 * pi * voice.vibratoHz * t + voice.phase)) / rate;
            cycles -= std::floor (cycles);
        }
    }
    return { sum.begin(), sum.end() };
}

// Mean power spectrum of [from, to) of every channel together, in frames of size samples with a
// hop of a quarter frame.
inline std::vector<double> powerSpectrum (const Channels& x, std::size_t from, std::size_t to, int size, bool lowSidelobes)
{
    spectral::RealFft fft;
    fft.setSize (size);
    spectral::FftBuffer<float> frame;
    spectral::FftBuffer<std::complex<float>> spectrum;
    frame.resize (static_cast<std::size_t> (size));
    spectrum.resize (static_cast<std::size_t> (fft.bins()));
    std::vector<double> window (static_cast<std::size_t> (size));
    for (int n = 0; n < size; ++n)
    {
        const double a = 2.0 * pi * n / size;
        // Blackman-Harris keeps leakage below -90 dB two bins further out than Hann reaches -30.
        window[static_cast<std::size_t> (n)] = lowSidelobes ? 0.35875 - 0.48829 * std::cos (a) + 0.14128 * std::cos (2 * a) - 0.01168 * std::cos (3 * a)
                                                            : 0.5 - 0.5 * std::cos (a);
    }
    std::vector<double> power (static_cast<std::size_t> (fft.bins()), 0.0);
    for (const auto& channel : x)
        for (auto start = from; start + static_cast<std::size_t> (size) <= std::min (to, channel.size()); start += static_cast<std::size_t> (size / 4))
        {
            for (int n = 0; n < size; ++n)
                frame.data()[n] = static_cast<float> (channel[start + static_cast<std::size_t> (n)] * window[static_cast<std::size_t> (n)]);
            fft.forward (frame.data(), spectrum.data());
            for (int k = 0; k < fft.bins(); ++k)
                power[static_cast<std::size_t> (k)] += std::norm (spectrum.data()[k]);
        }
    return power;
}

inline double powerDb (double power) { return 10.0 * std::log10 (power + 1.0e-30); }

// Mean absolute difference of two spectra in dB, each floored 40 dB below the ideal's peak, over
// the bins where either rises above that floor (20 Hz to 10 kHz).
inline double spectralDistance (const std::vector<double>& out, const std::vector<double>& ideal, int size)
{
    double outTotal = 0.0, idealTotal = 0.0;
    for (std::size_t k = 0; k < out.size(); ++k)
    {
        outTotal += out[k];
        idealTotal += ideal[k];
    }
    const double floor = powerDb (*std::max_element (ideal.begin(), ideal.end()) / idealTotal) - 40.0;
    double sum = 0.0;
    int count = 0;
    for (auto k = static_cast<std::size_t> (20.0 * size / rate); k < static_cast<std::size_t> (10000.0 * size / rate); ++k)
    {
        const double a = std::max (powerDb (out[k] / outTotal), floor);
        const double b = std::max (powerDb (ideal[k] / idealTotal), floor);
        if (a > floor || b > floor)
        {
            sum += std::abs (a - b);
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

// The power between low and high Hz of a power spectrum made in frames of size samples, in dB.
inline double bandPowerDb (const std::vector<double>& power, int size, double low, double high)
{
    double sum = 0.0;
    for (auto k = static_cast<std::size_t> (low * size / rate); k < static_cast<std::size_t> (high * size / rate); ++k)
        sum += power[k];
    return powerDb (sum);
}

// Third-octave band levels from lowest (100 Hz unless given) to 5 kHz of the output against the
// ideal's bands (the input's, scaled by multiplier), the level difference between them taken
// out: mean |dB|.
inline double colourError (const std::vector<double>& out, const std::vector<double>& input, double multiplier, int size, double lowest = 100.0)
{
    std::vector<double> differences;
    for (double lo = lowest; lo * std::pow (2.0, 1.0 / 3.0) <= 5000.0; lo *= std::pow (2.0, 1.0 / 3.0))
    {
        const double hi = lo * std::pow (2.0, 1.0 / 3.0);
        differences.push_back (bandPowerDb (out, size, lo, hi) - bandPowerDb (input, size, lo / multiplier, hi / multiplier));
    }
    double mean = 0.0;
    for (const double d : differences)
        mean += d / static_cast<double> (differences.size());
    double error = 0.0;
    for (const double d : differences)
        error += std::abs (d - mean) / static_cast<double> (differences.size());
    return error;
}

// Loudest block of the second difference against the median block, in dB, with blocks of one
// period of the fundamental hz so that a steady tone fills each alike: it stays near 0, a click
// or a frame-rate discontinuity raises it.
inline double clickScore (const std::vector<float>& x, std::size_t from, std::size_t to, double hz)
{
    const auto period = static_cast<std::size_t> (std::lround (rate / hz));
    std::vector<double> blocks;
    for (auto start = std::max<std::size_t> (from, 2); start + period <= std::min (to, x.size()); start += period)
    {
        double sum = 0.0;
        for (auto n = start; n < start + period; ++n)
        {
            const double d = static_cast<double> (x[n]) - 2.0 * x[n - 1] + x[n - 2];
            sum += d * d;
        }
        blocks.push_back (sum);
    }
    if (blocks.empty())
        return 0.0;
    const double loudest = *std::max_element (blocks.begin(), blocks.end());
    std::nth_element (blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t> (blocks.size() / 2), blocks.end());
    return powerDb (loudest / blocks[blocks.size() / 2]);
}

// A spoken sentence from espeak-ng at the test rate (its own rate is lower), or nothing when it
// cannot be made.
inline std::vector<float> speech()
{
    const auto folder = juce::File::createTempFile ("speech");
    folder.createDirectory();
    const auto wav = folder.getChildFile ("speech.wav");
    juce::ChildProcess espeak;
    std::vector<float> out;
    if (espeak.start (juce::StringArray { "espeak-ng", "-w", wav.getFullPathName(), "Pack my box with five dozen liquor jugs, then stop." })
        && espeak.waitForProcessToFinish (20000) && espeak.getExitCode() == 0)
    {
        juce::WavAudioFormat format;
        if (auto reader = std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (wav.createInputStream().release(), true)))
        {
            juce::AudioBuffer<float> spoken (1, static_cast<int> (reader->lengthInSamples));
            reader->read (&spoken, 0, spoken.getNumSamples(), 0, true, false);
            const double step = reader->sampleRate / rate;
            out.resize (static_cast<std::size_t> (spoken.getNumSamples() / step));
            juce::WindowedSincInterpolator resampler;
            resampler.process (step, spoken.getReadPointer (0), out.data(), static_cast<int> (out.size()));
        }
    }
    folder.deleteRecursively();
    return out;
}

// RMS of the sum of the channels over 1 ms centred on each sample.
inline std::vector<double> shortEnvelope (const Channels& x)
{
    const int half = samplesFor (0.0005);
    const auto length = static_cast<int> (x[0].size());
    std::vector<double> power (x[0].size()), out (x[0].size());
    for (int i = 0; i < length; ++i)
    {
        double sum = 0.0;
        for (const auto& channel : x)
            sum += channel[static_cast<std::size_t> (i)];
        power[static_cast<std::size_t> (i)] = sum * sum;
    }
    double running = 0.0;
    for (int i = 0; i < length + half; ++i)
    {
        if (i < length)
            running += power[static_cast<std::size_t> (i)];
        if (i - 2 * half - 1 >= 0)
            running -= power[static_cast<std::size_t> (i - 2 * half - 1)];
        if (i - half >= 0)
            out[static_cast<std::size_t> (i - half)] = std::sqrt (std::max (running, 0.0) / (2 * half + 1));
    }
    return out;
}

struct Attack
{
    double riseMs;     // from 10% to 90% of the hit's peak envelope
    double preEchoDb;  // energy in the 30 ms before the hit against the 30 ms after it
};

// The attack of a hit expected at output sample at; the peak is looked for up to 40 ms later.
inline Attack measureAttack (const std::vector<double>& envelope, int at)
{
    const auto index = [&] (int i) { return static_cast<std::size_t> (std::clamp (i, 0, static_cast<int> (envelope.size()) - 1)); };
    const int window = samplesFor (0.03);
    int peak = at;
    for (int i = at - samplesFor (0.01); i < at + samplesFor (0.04); ++i)
        if (envelope[index (i)] > envelope[index (peak)])
            peak = i;
    const double top = envelope[index (peak)];
    int low = peak;
    while (low > at - window && envelope[index (low)] >= 0.1 * top)
        --low;
    int high = low;
    while (high < peak && envelope[index (high)] < 0.9 * top)
        ++high;

    double before = 0.0, after = 0.0;
    for (int i = 1; i <= window; ++i)
    {
        before += envelope[index (at - samplesFor (0.002) - i)] * envelope[index (at - samplesFor (0.002) - i)];
        after += envelope[index (at + i)] * envelope[index (at + i)];
    }
    return { 1000.0 * (high - low) / rate, 10.0 * std::log10 ((before + 1.0e-20) / (after + 1.0e-20)) };
}

// Median over the hits of the drums rendered so that input sample t sits at ratio * t + latency.
inline Attack typicalDrumAttack (const Channels& rendered, double ratio, int latency)
{
    const auto envelope = shortEnvelope (rendered);
    std::vector<double> rises, echoes;
    for (int hit = 0; hit < drumHits; ++hit)
    {
        const auto attack = measureAttack (envelope, static_cast<int> (std::lround (ratio * drumOnset (hit))) + latency);
        rises.push_back (attack.riseMs);
        echoes.push_back (attack.preEchoDb);
    }
    const auto median = [] (std::vector<double> v)
    {
        std::nth_element (v.begin(), v.begin() + static_cast<std::ptrdiff_t> (v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return { median (rises), median (echoes) };
}

// Hann-windowed spectra of fftSize samples from each channel starting at start.
class ShortSpectrum
{
public:
    static constexpr int order = 11;
    static constexpr int size = 1 << order;
    static constexpr int bins = size / 2 + 1;

    std::vector<std::complex<float>> of (const std::vector<float>& x, int start)
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (int n = 0; n < size; ++n)
        {
            const int i = start + n;
            if (i >= 0 && i < static_cast<int> (x.size()))
                buffer[static_cast<std::size_t> (n)] = x[static_cast<std::size_t> (i)] * static_cast<float> (0.5 - 0.5 * std::cos (2.0 * pi * n / size));
        }
        fft.performRealOnlyForwardTransform (buffer.data(), true);
        std::vector<std::complex<float>> out (static_cast<std::size_t> (bins));
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = { buffer[2 * k], buffer[2 * k + 1] };
        return out;
    }

    static int binOf (double hz) { return static_cast<int> (hz * size / rate); }

private:
    juce::dsp::FFT fft { order };
    std::vector<float> buffer = std::vector<float> (2 * size);
};

// How steadily the phase difference between the channels holds in each frequency bin, weighted
// by the bins' energy, between samples from and to: 1 when every bin keeps one phase difference
// throughout. Channels stretched apart drift against each other and lower it.
inline double interChannelCoherence (const Channels& x, int from, int to)
{
    ShortSpectrum transform;
    std::vector<std::complex<double>> cross (ShortSpectrum::bins);
    std::vector<double> magnitude (ShortSpectrum::bins);
    for (int start = from; start + ShortSpectrum::size <= to; start += ShortSpectrum::size / 4)
    {
        const auto left = transform.of (x[0], start);
        const auto right = transform.of (x[1], start);
        for (std::size_t k = 0; k < cross.size(); ++k)
        {
            cross[k] += std::complex<double> (left[k] * std::conj (right[k]));
            magnitude[k] += std::abs (left[k]) * std::abs (right[k]);
        }
    }
    double held = 0.0, total = 0.0;
    for (int k = ShortSpectrum::binOf (50.0); k < ShortSpectrum::binOf (16000.0); ++k)
    {
        held += std::abs (cross[static_cast<std::size_t> (k)]);
        total += magnitude[static_cast<std::size_t> (k)];
    }
    return held / total;
}

// Spectral flatness, between 1 and 16 kHz, of the drums' decays (from 15 ms after each snare and
// hat hit), after dividing each bin by the median of its neighbourhood so that only narrow peaks
// count: about 0.56 for noise, lower when the decay rings at a few sustained frequencies.
inline double decayFlatness (const Channels& rendered, double ratio, int latency)
{
    ShortSpectrum transform;
    const int first = ShortSpectrum::binOf (1000.0), last = ShortSpectrum::binOf (16000.0);
    constexpr int neighbourhood = 24;
    double sum = 0.0;
    int segments = 0;
    for (int hit = 0; hit < drumHits; ++hit)
    {
        if (hit % 4 == 0)
            continue; // kick: no noise in its decay
        const auto start = static_cast<int> (std::lround (ratio * (drumOnset (hit) + samplesFor (0.015)))) + latency;
        const auto spectrum = transform.of (rendered[0], start);
        std::vector<double> power (spectrum.size());
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] = std::norm (spectrum[k]) + 1.0e-30;

        double logSum = 0.0, linearSum = 0.0;
        for (int k = first; k < last; ++k)
        {
            std::vector<double> around (power.begin() + (k - neighbourhood), power.begin() + (k + neighbourhood + 1));
            std::nth_element (around.begin(), around.begin() + neighbourhood, around.end());
            const double relative = power[static_cast<std::size_t> (k)] / around[static_cast<std::size_t> (neighbourhood)];
            logSum += std::log (relative);
            linearSum += relative;
        }
        const int count = last - first;
        sum += std::exp (logSum / count) / (linearSum / count);
        ++segments;
    }
    return sum / segments;
}

// Correlation of the 10 ms RMS envelope of a stretched rendering, read back at ratio * t +
// latency, with the original's: how well syllables and their gaps keep their shape.
inline double envelopeCorrelation (const std::vector<float>& original, const std::vector<float>& rendered, double ratio, int latency)
{
    const int frame = samplesFor (0.01);
    const auto level = [] (const std::vector<float>& x, double from, int length)
    {
        double sum = 0.0;
        for (int n = 0; n < length; ++n)
        {
            const auto i = static_cast<std::size_t> (from) + static_cast<std::size_t> (n);
            sum += i < x.size() ? static_cast<double> (x[i]) * x[i] : 0.0;
        }
        return std::sqrt (sum / length);
    };
    std::vector<double> a, b;
    for (int start = 0; start + frame <= static_cast<int> (original.size()); start += frame)
    {
        a.push_back (level (original, start, frame));
        b.push_back (level (rendered, ratio * start + latency, static_cast<int> (ratio * frame)));
    }
    const auto n = static_cast<double> (a.size());
    const double meanA = std::accumulate (a.begin(), a.end(), 0.0) / n, meanB = std::accumulate (b.begin(), b.end(), 0.0) / n;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return ab / std::sqrt (aa * bb);
}
} // namespace stretchtest
