#include "StretchTestSignals.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace stretchtest;

// Every test runs on the single-resolution unit and on the product's pair of them, which must
// keep the same contract.

namespace
{
constexpr std::uint32_t seed = 1592612839u;

template <typename Library>
struct StretcherOf
{
    explicit StretcherOf (int channels = 1, std::uint32_t seedValue = seed) : library (seedValue)
    {
        library.presetDefault (channels, rate);
    }

    Channels run (const Channels& input, double ratio, int blockSize = 512, const std::function<void (int)>& beforeCall = {})
    {
        return stretch (library, input, ratio, blockSize, beforeCall);
    }

    Library library;
};

// Output samples made only from frames that lie wholly inside the input: from r*w + w to r*length.
std::pair<std::size_t, std::size_t> steadyPart (double ratio, std::size_t inputLength)
{
    constexpr double w = 5292.0;
    return { static_cast<std::size_t> (ratio * w + w), static_cast<std::size_t> (ratio * static_cast<double> (inputLength)) };
}
template <typename Library>
class SpectralStretch : public testing::Test
{
protected:
    using Stretcher = StretcherOf<Library>;
};
using Libraries = testing::Types<spectral::SpectralStretch, spectral::SplitResolutionStretch>;
TYPED_TEST_SUITE (SpectralStretch, Libraries);
} // namespace

TYPED_TEST (SpectralStretch, DefaultPresetFollowsTheSampleRate)
{
    struct Case { float rate; int block; int interval; };
    for (const auto& c : { Case { 44100.0f, 5292, 1323 }, Case { 48000.0f, 5760, 1440 }, Case { 96000.0f, 11520, 2880 } })
    {
        TypeParam library (1);
        ASSERT_TRUE (library.presetDefault (2, c.rate));
        EXPECT_EQ (library.blockSamples(), c.block) << c.rate;
        EXPECT_EQ (library.intervalSamples(), c.interval) << c.rate;
    }
}

TYPED_TEST (SpectralStretch, UnusableShapesKeepThePreviousConfiguration)
{
    TypeParam library (1);
    ASSERT_TRUE (library.presetDefault (2, 44100.0f));
    EXPECT_FALSE (library.presetDefault (2, std::nanf ("")));
    EXPECT_FALSE (library.presetDefault (2, 50.0f));
    EXPECT_FALSE (library.configure (17, 4096, 1024));
    EXPECT_FALSE (library.configure (2, 4096, 4096));
    EXPECT_EQ (library.blockSamples(), 5292);
    EXPECT_EQ (library.channels(), 2);
}

TYPED_TEST (SpectralStretch, AtRatioOneTheOutputIsTheInputDelayedByOneBlock)
{
    const int length = 3 * 44100;
    for (const auto& input : { whiteNoise (length, 7), toneWithClicks (length) })
        for (const int blockSize : { 512, 1, 333 })
        {
            typename TestFixture::Stretcher s;
            const auto out = s.run ({ input }, 1.0, blockSize);
            ASSERT_EQ (out[0].size(), input.size());
            EXPECT_LT (residualDb (input, out[0], 5292), -50.0) << "block " << blockSize;
        }
}

TYPED_TEST (SpectralStretch, InputSampleAppearsWhereTheLatencyContractPutsIt)
{
    // Energy centre of an isolated click in the output, against r * t + L(r).
    for (const double ratio : { 1.0, 1.5, 2.0, 5.0 })
    {
        typename TestFixture::Stretcher s;
        const int at = 20000;
        std::vector<float> input (60000, 0.0f);
        input[static_cast<std::size_t> (at)] = 1.0f;
        const auto out = s.run ({ input }, ratio)[0];

        double weighted = 0.0, total = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            weighted += static_cast<double> (i) * out[i] * out[i];
            total += static_cast<double> (out[i]) * out[i];
        }
        const double expected = ratio * at + latencyFor (5292, ratio);
        // A stretched click spreads over about r blocks; a misplaced frame grid would be off by
        // an interval or half a block times the ratio.
        EXPECT_NEAR (weighted / total, expected, ratio * 5292 / 50) << "ratio " << ratio;
    }
}

TYPED_TEST (SpectralStretch, AClickOutOfSilenceLandsInPlaceAtItsLevel)
{
    // One frame carries the click and the frames around it leave it out, having nothing else to
    // play; the output is raised by the share they leave out, or the click comes out at the
    // carrying frame's window level, 4 dB down. Placed by its 64-sample detection block instead
    // of its own sample, it lands up to (ratio - 1) blocks early.
    for (const double ratio : { 1.5, 2.0, 5.0 })
    {
        typename TestFixture::Stretcher s;
        const int at = 20000;
        std::vector<float> input (60000, 0.0f);
        input[static_cast<std::size_t> (at)] = 1.0f;
        const auto out = s.run ({ input }, ratio)[0];

        const auto loudest = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        double energy = 0.0;
        for (const float x : out)
            energy += static_cast<double> (x) * x;
        EXPECT_NEAR (decibels (std::sqrt (energy)), 0.0, 1.5) << "ratio " << ratio;
        EXPECT_NEAR (static_cast<double> (loudest - out.begin()), ratio * at + latencyFor (5292, ratio), 2.0) << "ratio " << ratio;
    }
}

TYPED_TEST (SpectralStretch, SineKeepsPitchAndLevel)
{
    struct Case { double ratio; float semitones; double hz; double toleranceCents; };
    const Case cases[] = { { 1.0, 0.0f, 440.0, 1.0 }, { 1.5, 0.0f, 440.0, 1.0 }, { 2.0, 0.0f, 440.0, 1.0 },
                           { 5.0, 0.0f, 440.0, 1.0 }, { 1.0, 12.0f, 880.0, 2.0 }, { 1.0, -12.0f, 220.0, 2.0 },
                           { 1.0, 7.0f, 659.2551, 2.0 }, { 2.0, -12.0f, 220.0, 2.0 }, { 0.5, 0.0f, 440.0, 1.0 } };
    for (const auto& c : cases)
    {
        typename TestFixture::Stretcher s;
        s.library.setTransposeSemitones (c.semitones, 8000.0f / rate);
        const auto input = sine (440.0, 2 * 44100);
        const auto out = s.run ({ input }, c.ratio)[0];
        const auto [from, to] = steadyPart (c.ratio, input.size());
        const double hz = measuredHz (out, from, to);
        const double levelDb = decibels (rms (out, from, to) / rms (input, 0, input.size()));
        EXPECT_NEAR (cents (hz, c.hz), 0.0, c.toleranceCents) << c.ratio << " " << c.semitones;
        EXPECT_NEAR (levelDb, 0.0, 0.5) << c.ratio << " " << c.semitones;
    }
}

TYPED_TEST (SpectralStretch, ANoteFadingInStartsWithoutAClick)
{
    // Ten milliseconds of fade-in are no drum hit. Carried as one, the tone met the frames after
    // the carrying one out of phase, and their fade-in clicked 16-22 ms into the note: second
    // differences up to 6.5 times the steady sine's largest.
    struct Case { double ratio; float semitones; };
    for (const auto& c : { Case { 1.5, 0.0f }, Case { 1.5, -5.0f }, Case { 1.5, -12.0f }, Case { 2.0, 0.0f } })
    {
        typename TestFixture::Stretcher s;
        s.library.setTransposeSemitones (c.semitones, 8000.0f / rate);
        const auto out = s.run ({ fadingInSine (440.0, 44100) }, c.ratio)[0];
        const auto onset = static_cast<std::size_t> (c.ratio * fadingInSineStart) + static_cast<std::size_t> (latencyFor (5292, c.ratio));
        double largest = 0.0;
        for (auto n = onset - 2000; n < onset + static_cast<std::size_t> (c.ratio * 0.3 * rate); ++n)
            largest = std::max (largest, std::abs (static_cast<double> (out[n]) - 2.0 * out[n - 1] + out[n - 2]));
        const double w = 2.0 * pi * 440.0 * std::exp2 (c.semitones / 12.0) / rate;
        EXPECT_LT (largest / (fadingInSineLevel * (2.0 - 2.0 * std::cos (w))), 1.25) << c.ratio << " " << c.semitones;
    }
}

TYPED_TEST (SpectralStretch, ANoteFadingInComesUpToItsLevelWithoutSwelling)
{
    // Stretched, the frames around a fade-in hold the input a hop apart, which the overlap's
    // coherence measure read as lost coherence: from 90 ms after the onset on, its gain held the
    // note 2 to 3 % over its level, easing back over a few hundred milliseconds.
    struct Case { double ratio; float semitones; };
    for (const auto& c : { Case { 2.0, -5.0f }, Case { 1.5, -12.0f } })
    {
        typename TestFixture::Stretcher s;
        s.library.setTransposeSemitones (c.semitones, 8000.0f / rate);
        const auto out = s.run ({ fadingInSine (440.0, 44100) }, c.ratio)[0];
        const auto onset = static_cast<std::size_t> (c.ratio * fadingInSineStart) + static_cast<std::size_t> (latencyFor (5292, c.ratio));
        float loudest = 0.0f;
        for (auto n = onset + static_cast<std::size_t> (0.09 * rate); n < onset + static_cast<std::size_t> (0.3 * rate); ++n)
            loudest = std::max (loudest, std::abs (out[n]));
        EXPECT_LT (loudest / fadingInSineLevel, 1.02f) << c.ratio << " " << c.semitones;
    }
}

// A sine moved in pitch comes out as one steady sine: what is left after fitting one at the
// expected frequency in each short stretch is noise, not a swing at the frame rate. Stretched
// far and lowered, nothing in the frame but the sine and the arithmetic's noise must decide
// which unit renders it.
TYPED_TEST (SpectralStretch, ShiftedSineCarriesNoFrameRateSidebands)
{
    struct Case { double ratio; float semitones; };
    for (const auto& c : { Case { 1.0, -12.0f }, Case { 1.0, 12.0f }, Case { 1.5, 7.0f }, Case { 1.5, -5.0f }, Case { 2.0, -12.0f }, Case { 2.0, -5.0f },
                           Case { 4.0, -7.0f }, Case { 4.0, -12.0f } })
    {
        typename TestFixture::Stretcher s;
        s.library.setTransposeSemitones (c.semitones, 8000.0f / rate);
        const auto out = s.run ({ sine (440.0, 2 * 44100) }, c.ratio)[0];
        const auto [from, to] = steadyPart (c.ratio, 2 * 44100);
        const double w = 2.0 * pi * 440.0 * std::pow (2.0, c.semitones / 12.0) / rate;
        constexpr std::size_t length = 4096;
        double residual = 0.0, total = 0.0;
        for (auto start = from; start + length <= to; start += length)
        {
            // Least squares for a cos + b sin.
            double cc = 0.0, ss = 0.0, cs = 0.0, xc = 0.0, xs = 0.0;
            for (auto n = start; n < start + length; ++n)
            {
                const double cosine = std::cos (w * static_cast<double> (n));
                const double sine = std::sin (w * static_cast<double> (n));
                cc += cosine * cosine;
                ss += sine * sine;
                cs += cosine * sine;
                xc += out[n] * cosine;
                xs += out[n] * sine;
            }
            const double a = (xc * ss - xs * cs) / (cc * ss - cs * cs);
            const double b = (xs * cc - xc * cs) / (cc * ss - cs * cs);
            for (auto n = start; n < start + length; ++n)
            {
                const double e = out[n] - a * std::cos (w * static_cast<double> (n)) - b * std::sin (w * static_cast<double> (n));
                residual += e * e;
                total += static_cast<double> (out[n]) * out[n];
            }
        }
        EXPECT_LT (decibels (std::sqrt (residual / total)), -70.0) << c.ratio << " " << c.semitones;
    }
}

TYPED_TEST (SpectralStretch, PinkNoiseKeepsItsLevel)
{
    struct Case { double ratio; float semitones; };
    for (const auto& c : { Case { 1.0, 0.0f }, Case { 2.0, 0.0f }, Case { 5.0, 0.0f }, Case { 1.0, -12.0f }, Case { 2.0, -12.0f }, Case { 1.0, 7.0f }, Case { 0.5, 0.0f } })
    {
        typename TestFixture::Stretcher s;
        s.library.setTransposeSemitones (c.semitones, 8000.0f / rate);
        const auto input = pinkNoise (3 * 44100, 11);
        const auto out = s.run ({ input }, c.ratio)[0];
        const auto [from, to] = steadyPart (c.ratio, input.size());
        const double levelDb = decibels (rms (out, from, to) / rms (input, 0, input.size()));
        EXPECT_NEAR (levelDb, 0.0, 1.0) << c.ratio << " " << c.semitones;
    }
}

TYPED_TEST (SpectralStretch, SweptSpinDownStaysFreeOfClicks)
{
    // Ratio 1 to 5 and pitch 0 to -12 semitones, changed before every block of 512.
    typename TestFixture::Stretcher s;
    const int blocks = 400;
    const auto input = sine (440.0, blocks * 512);
    std::vector<float> out;
    CallLengths lengths { 1.0 };
    for (int b = 0; b < blocks; ++b)
    {
        const double progress = static_cast<double> (b) / blocks;
        s.library.setTransposeSemitones (static_cast<float> (-12.0 * progress), 8000.0f / rate);
        lengths = CallLengths { 1.0 + 4.0 * progress, 0, 0 };
        const int m = lengths.next (512);
        const auto produced = out.size();
        out.resize (produced + static_cast<std::size_t> (m));
        const float* in = input.data() + b * 512;
        float* o = out.data() + produced;
        s.library.process (&in, 512, &o, m);
    }

    // A fourth difference leaves 1.5e-5 of a 440 Hz sine's amplitude but about six times the size of
    // any step in the waveform.
    double worst = 0.0;
    for (std::size_t i = 2 * 5292; i + 4 < out.size(); ++i)
        worst = std::max (worst, std::abs (static_cast<double> (out[i]) - 4.0 * out[i + 1] + 6.0 * out[i + 2] - 4.0 * out[i + 3] + out[i + 4]));
    EXPECT_LT (worst, 1.0e-4);
}

TYPED_TEST (SpectralStretch, IdenticalChannelsStayIdenticalAndSeedsRepeat)
{
    const int length = 2 * 44100;
    auto mixed = pinkNoise (length, 3);
    const auto tone = sine (523.0, length);
    for (std::size_t i = 0; i < mixed.size(); ++i)
        mixed[i] += tone[i];

    for (const double ratio : { 0.75, 2.0, 5.0 })
    {
        typename TestFixture::Stretcher first (2), second (2);
        first.library.setTransposeSemitones (-5.0f, 8000.0f / rate);
        second.library.setTransposeSemitones (-5.0f, 8000.0f / rate);
        const auto a = first.run ({ mixed, mixed }, ratio);
        const auto b = second.run ({ mixed, mixed }, ratio);
        EXPECT_TRUE (a[0] == a[1]) << "ratio " << ratio;
        EXPECT_TRUE (a == b) << "ratio " << ratio;

        // After a reset the same input gives the same output again: no history survives.
        first.library.reset();
        EXPECT_TRUE (first.run ({ mixed, mixed }, ratio) == a) << "ratio " << ratio;
    }

    // The seed drives the phase randomisation of extreme stretches.
    typename TestFixture::Stretcher one (1, 1), other (1, 2);
    EXPECT_FALSE (one.run ({ mixed }, 5.0) == other.run ({ mixed }, 5.0));
}

TYPED_TEST (SpectralStretch, CallLengthsDoNotChangeTheResultAtRatioOne)
{
    const auto input = toneWithClicks (44100);
    typename TestFixture::Stretcher whole, pieces;
    const auto expected = whole.run ({ input }, 1.0, 44100);
    int call = 0;
    std::vector<float> out;
    for (std::size_t start = 0; start < input.size();)
    {
        const auto n = std::min<std::size_t> (static_cast<std::size_t> ((call++ * 37) % 300), input.size() - start);
        out.resize (start + n);
        const float* in = input.data() + start;
        float* o = out.data() + start;
        pieces.library.process (&in, static_cast<int> (n), &o, static_cast<int> (n));
        start += n;
    }
    EXPECT_TRUE (out == expected[0]);
}

TYPED_TEST (SpectralStretch, NonFiniteInputIsReadAsSilenceAndOverflowRecovers)
{
    // At ratio 1 a NaN or infinity must come out as the zero it was read as.
    auto input = toneWithClicks (44100);
    input[10000] = std::nanf ("");
    input[20000] = std::numeric_limits<float>::infinity();
    auto clean = input;
    clean[10000] = clean[20000] = 0.0f;
    typename TestFixture::Stretcher s;
    EXPECT_LT (residualDb (clean, s.run ({ input }, 1.0)[0], 5292), -50.0);

    // Samples too large for the spectrum overflow it; the frames that see them are dropped and
    // the sound returns once they have left the window.
    for (const double ratio : { 1.0, 2.0 })
    {
        auto burst = sine (440.0, 4 * 44100);
        std::fill (burst.begin() + 1000, burst.begin() + 1100, 3.0e38f);
        typename TestFixture::Stretcher t;
        const auto out = t.run ({ burst }, ratio)[0];
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); }));
        const auto from = static_cast<std::size_t> (ratio * (1100 + 2 * 5292) + 2 * 5292);
        EXPECT_NEAR (decibels (rms (out, from, out.size()) / rms (burst, 44100, burst.size())), 0.0, 0.5) << ratio;
    }
}

TYPED_TEST (SpectralStretch, RealtimeCallsNeitherAllocateNorLock)
{
    typename TestFixture::Stretcher s (2);
    const auto noise = whiteNoise (4096, 5);
    const float* in[] = { noise.data(), noise.data() };
    std::vector<float> left (20000), right (20000);
    float* out[] = { left.data(), right.data() };

    // Clicks over a tone make frames that carry an attack and frames gated around it, moved in
    // pitch bin by bin (unstretched too, with the pitch raised) and, half as fast an octave down,
    // read at speed.
    const auto clicks = toneWithClicks (4 * 7919);

    RealtimeGuard guard;
    for (int call = 0; call < 40; ++call)
    {
        s.library.setTransposeSemitones (static_cast<float> (call % 13) - 6.0f, 0.18f);
        s.library.process (in, 1 + (call * 97) % 4096, out, (call * 331) % 20000);
        s.library.process (in, 1, out, call % 3);
    }
    for (const auto& [ratio, semitones] : { std::pair { 1.5, 7.0f }, { 1.0, 7.0f }, { 2.0, -12.0f } })
    {
        s.library.setTransposeSemitones (semitones, 0.18f);
        CallLengths lengths { ratio };
        for (int start = 0; start + 512 <= static_cast<int> (clicks.size()); start += 512)
        {
            const float* at[] = { clicks.data() + start, clicks.data() + start };
            s.library.process (at, 512, out, lengths.next (512));
        }
    }
    s.library.reset();
    s.library.configure (2, 5292, 1323);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}

// A resting unit's last frames sound out to their ends; then it is silent and is given nowhere
// to write, and it wakes at its full level.
TEST (SpectralStretchAtRest, LastFramesSoundOutThenTheUnitIsSilentUntilItWakes)
{
    spectral::SpectralStretch unit (seed);
    unit.presetDefault (1, rate);
    unit.setTransposeSemitones (-5.0f, 0.18f);
    const auto input = sine (330.0, 80 * 512, 0.3f);
    CallLengths lengths { 1.5 };
    std::vector<float> output;
    std::size_t restFrom = 0, wakeFrom = 0;
    int silentCalls = 0;
    for (int call = 0; call < 80; ++call)
    {
        restFrom = call == 20 ? output.size() : restFrom;
        wakeFrom = call == 45 ? output.size() : wakeFrom;
        unit.setResting (call >= 20 && call < 45);
        const bool silent = unit.isSilentAtRest();
        silentCalls += silent ? 1 : 0;
        const auto m = static_cast<std::size_t> (lengths.next (512));
        output.resize (output.size() + m);
        const float* in = input.data() + call * 512;
        float* out = output.data() + output.size() - m;
        unit.process (&in, 512, silent ? nullptr : &out, static_cast<int> (m));
    }

    // The frame made last before the rest began at most an interval before it, and sounds for
    // a block from there.
    const auto block = static_cast<std::size_t> (unit.blockSamples());
    const auto interval = static_cast<std::size_t> (unit.intervalSamples());
    std::size_t lastSounding = restFrom;
    for (std::size_t i = restFrom; i < wakeFrom; ++i)
        lastSounding = output[i] != 0.0f ? i : lastSounding;
    EXPECT_GE (lastSounding, restFrom + block - interval);
    EXPECT_LT (lastSounding, restFrom + block);
    EXPECT_GT (silentCalls, 5);
    EXPECT_NEAR (rms (output, wakeFrom + 2 * block, output.size()), 0.3 / std::sqrt (2.0), 0.02);
}
