// Speed and pitch moving together, the product's main use: the output should be the input read at
// that speed, whatever the host's block size, and the pitch control or a speed change switches
// between those reads and the vocoder while audio runs.

#include "engine/StftStretcher.h"
#include "StretchMaterial.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace stretchtest;

namespace
{
constexpr std::uint32_t engineSeed = 1592612839u;
constexpr double halfBlock = 2646.0;
constexpr std::size_t startUp = 3 * 5292; // output before the first frames hold input throughout

struct Setting
{
    float semitones;
    float ratio;
};

// Simple mode's speed: the pitch follows a slower speed.
Setting speed (double semitones)
{
    return { static_cast<float> (semitones), static_cast<float> (std::exp2 (-semitones / 12.0)) };
}

struct Rendering
{
    Channels audio;
    std::size_t allocations;
    std::size_t locks;
};

// Runs the whole input through the product's unit in calls of callSamples, each call at the
// setting settingFor gives it, under a real-time guard: everything the calls need is reserved
// before.
Rendering render (const Channels& input, int callSamples, const std::function<Setting (int call)>& settingFor)
{
    const auto channels = static_cast<int> (input.size());
    const auto length = static_cast<int> (input[0].size());
    StftStretcher unit (engineSeed);
    unit.prepare (rate, channels);
    juce::AudioBuffer<float> in (channels, callSamples), out (channels, 8 * callSamples + 1);
    Channels audio (input.size());
    for (auto& channel : audio)
        channel.reserve (8 * input[0].size() + 1);

    RealtimeGuard guard;
    for (int start = 0, call = 0; start < length; start += callSamples, ++call)
    {
        const auto setting = settingFor (call);
        unit.setPitchAndRatio (setting.semitones, setting.ratio);
        const int n = std::min (callSamples, length - start);
        in.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            in.copyFrom (c, 0, input[static_cast<std::size_t> (c)].data() + start, n);
        unit.process (in, out);
        for (int c = 0; c < channels; ++c)
            audio[static_cast<std::size_t> (c)].insert (audio[static_cast<std::size_t> (c)].end(), out.getReadPointer (c),
                                                        out.getReadPointer (c) + out.getNumSamples());
    }
    return { std::move (audio), guard.allocations(), guard.locks() };
}

// Blackman-Harris window over [-half, half].
double windowAt (double x, double half)
{
    const double a = pi * (x / half + 1.0);
    return 0.35875 - 0.48829 * std::cos (a) + 0.14128 * std::cos (2.0 * a) - 0.01168 * std::cos (3.0 * a);
}

// The band-limited signal between its samples, from a windowed sinc four times as long as the
// stretcher's kernel: what a perfect resampler reads for material below 0.4 of the rate.
double bandLimitedAt (const std::vector<float>& x, double position)
{
    constexpr int half = 64;
    const auto first = static_cast<int> (std::floor (position)) - half + 1;
    double sum = 0.0;
    for (int n = std::max (first, 0); n < std::min (first + 2 * half, static_cast<int> (x.size())); ++n)
    {
        const double d = position - n;
        const double sinc = std::abs (d) < 1.0e-12 ? 1.0 : std::sin (pi * d) / (pi * d);
        sum += x[static_cast<std::size_t> (n)] * sinc * windowAt (d, half);
    }
    return sum;
}

// The signal with nothing above cutoff (a fraction of the rate).
std::vector<float> lowPassed (const std::vector<float>& x, double cutoff)
{
    constexpr int half = 128;
    std::vector<double> kernel (2 * half + 1);
    for (int k = -half; k <= half; ++k)
        kernel[static_cast<std::size_t> (k + half)] = (k == 0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * k) / (pi * k)) * windowAt (k, half);
    std::vector<float> out (x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        for (int k = -half; k <= half; ++k)
            if (const auto i = static_cast<std::ptrdiff_t> (n) - k; i >= 0 && i < static_cast<std::ptrdiff_t> (x.size()))
                sum += kernel[static_cast<std::size_t> (k + half)] * x[static_cast<std::size_t> (i)];
        out[n] = static_cast<float> (sum);
    }
    return out;
}

// A sweep from 50 Hz to 8 kHz over the whole length.
std::vector<float> chirp (int samples)
{
    std::vector<float> out (static_cast<std::size_t> (samples));
    double phase = 0.0;
    for (int n = 0; n < samples; ++n)
    {
        phase += 2.0 * pi * 50.0 * std::pow (160.0, static_cast<double> (n) / samples) / rate;
        out[static_cast<std::size_t> (n)] = static_cast<float> (0.5 * std::sin (phase));
    }
    return out;
}

// Eight harmonics of hz falling as 1/k: all below 1.8 kHz.
std::vector<float> harmonicTone (int samples, double hz)
{
    std::vector<float> out (static_cast<std::size_t> (samples), 0.0f);
    for (int k = 1; k <= 8; ++k)
        for (int n = 0; n < samples; ++n)
            out[static_cast<std::size_t> (n)] += static_cast<float> (0.2 / k * std::sin (2.0 * pi * hz * k * n / rate + 0.7 * k));
    return out;
}

Channels drumsBelow (double cutoff)
{
    Channels out;
    for (const auto& channel : drums())
        out.push_back (lowPassed (channel, cutoff));
    return out;
}

struct Seams
{
    double aboveDb;    // loudest output above the tone's partials, against its level
    double quietestDb; // quietest and loudest 2048 samples, against the whole
    double loudestDb;
};

// A tone's partials stay below 1.8 kHz at any speed here: a click is energy above them, and the
// frames' crossfade, were the partials out of phase across it, a dip in the short-term level.
Seams seamsOf (const std::vector<float>& out)
{
    const std::size_t from = startUp, to = out.size() - 5292;
    const double level = rms (out, from, to);
    const auto low = lowPassed (out, 4000.0 / rate);
    double above = 0.0;
    for (auto n = from; n < to; ++n)
        above = std::max (above, static_cast<double> (std::abs (out[n] - low[n])));
    Seams seams { decibels (above / level), 0.0, -200.0 };
    for (auto start = from; start + 2048 <= to; start += 1024)
    {
        const double windowDb = decibels (rms (out, start, start + 2048) / level);
        seams.quietestDb = std::min (seams.quietestDb, windowDb);
        seams.loudestDb = std::max (seams.loudestDb, windowDb);
    }
    return seams;
}

std::vector<float> tone() { return harmonicTone (400 * 512, 220.0); }
} // namespace

TEST (StretchAtSpeed, SlowedWithThePitchFollowingTheOutputIsTheInputResampled)
{
    // Drum hits read at speed are played slower, not carried as attacks; a sweep crosses every
    // bin. Speed -7 and -1 are ratios no call length follows exactly, so the frames' input hops
    // vary by a sample around the ratio's; read from where each call's proportional map put the
    // input, the whole output sat up to half a sample off the line, 18 to 32 dB from the ideal
    // resampling. The stretcher's kernel is flat to 0.4 of the rate.
    const Channels sweep { chirp (3 * 44100) };
    const auto hits = drumsBelow (0.38);
    struct Case { const char* signal; const Channels* input; double speed; };
    for (const auto& c : { Case { "drums", &hits, -12.0 }, Case { "drums", &hits, -7.0 }, Case { "sweep", &sweep, -7.0 },
                           Case { "sweep", &sweep, -1.0 }, Case { "sweep", &sweep, -0.05 }, Case { "sweep", &sweep, 0.0 } })
    {
        const auto setting = speed (c.speed);
        const double m = static_cast<float> (std::pow (2.0, c.speed / 12.0));
        const auto out = render (*c.input, 512, [&] (int) { return setting; }).audio;

        // Output sample o is centred on input sample (o - w/2) / ratio - w/2, at the ratio the
        // transpose multiplier sets: the unit's float ratio and multiplier part by 1e-7.
        double error = 0.0, level = 0.0;
        for (std::size_t ch = 0; ch < out.size(); ++ch)
            for (auto o = startUp; o < out[ch].size(); o += 3)
            {
                const double ideal = bandLimitedAt ((*c.input)[ch], (static_cast<double> (o) - halfBlock) * m - halfBlock);
                error += (out[ch][o] - ideal) * (out[ch][o] - ideal);
                level += ideal * ideal;
            }
        EXPECT_LT (10.0 * std::log10 (error / level), -80.0) << c.signal << " at speed " << c.speed;
    }
}

TEST (StretchAtSpeed, TheHostsBlockSizeChangesTheOutputOnlyByRounding)
{
    // The line the frames read along follows the ratio, not the rounding of each call's output
    // length, nor where a call happens to start.
    const auto hits = drumsBelow (0.38);
    for (const double semitones : { -7.0, -1.0, 0.0 })
    {
        const auto setting = speed (semitones);
        const auto expected = render (hits, 512, [&] (int) { return setting; }).audio;
        for (const int size : { 333, 1, 4096 })
        {
            const auto out = render (hits, size, [&] (int) { return setting; }).audio;
            for (std::size_t c = 0; c < out.size(); ++c)
            {
                ASSERT_EQ (out[c].size(), expected[c].size());
                double worst = 0.0;
                for (std::size_t i = 0; i < out[c].size(); ++i)
                    worst = std::max (worst, static_cast<double> (std::abs (out[c][i] - expected[c][i])));
                EXPECT_LT (worst, 1.0e-6) << "speed " << semitones << ", calls of " << size;
            }
        }
    }
}

TEST (StretchAtSpeed, TheVocoderTakesOverFromFramesReadAtSpeedWithoutAClickOrADip)
{
    // The pitch moved a twentieth of a semitone away from the speed: the vocoder takes over as
    // if it had made the frames read at speed, each partial carrying on in phase from where they
    // left it. The offset keeps the vocoder's own crossfade of two pitches out of the figures; its
    // steady level moves by up to 0.3 dB here, a read 64 samples late dips by 1.8 to 2.4 dB.
    for (const double speedSemitones : { -12.0, -7.0, 0.0 })
    {
        const auto following = speed (speedSemitones);
        const Setting away { following.semitones + 0.05f, following.ratio };
        const auto out = render ({ tone() }, 512, [&] (int call) { return call < 100 ? following : away; }).audio[0];
        const auto seams = seamsOf (out);
        EXPECT_LT (seams.aboveDb, -90.0) << "speed " << speedSemitones;
        EXPECT_GT (seams.quietestDb, -0.4) << "speed " << speedSemitones;
        EXPECT_LT (seams.loudestDb, 0.4) << "speed " << speedSemitones;
    }
}

TEST (StretchAtSpeed, SwitchingBetweenReadsAtSpeedAndTheVocoderNeitherAllocatesNorLocks)
{
    // The pitch moved away and back, the speed moved from the unity ratio and back, and dragged
    // so that frames alternate between the two.
    struct Case { const char* what; std::function<Setting (int call)> setting; };
    const Case cases[] = {
        { "pitch away and back", [] (int call) { return call >= 100 && call < 200 ? Setting { -11.95f, 2.0f } : speed (-12.0); } },
        { "speed from 0 to -5 and back", [] (int call) { return speed (call >= 100 && call < 200 ? -5.0 : 0.0); } },
        { "speed dragged", [] (int call) { return speed (-6.0 + 5.0 * std::sin (2.0 * pi * call / 300.0)); } },
    };
    for (const auto& c : cases)
    {
        const auto rendering = render ({ tone() }, 512, c.setting);
        EXPECT_EQ (rendering.allocations, 0u) << c.what;
        EXPECT_EQ (rendering.locks, 0u) << c.what;
    }
}

TEST (StretchAtSpeed, TheVocoderHandsBackToFramesReadAtSpeedWithoutAClickOrADip)
{
    // The pitch moved a twentieth of a semitone away and back, or the speed dragged so that its
    // steps leave the frames read at speed and return to them. The vocoder's partials had turned
    // away from the phases the input read at speed has; handed back at once, the frames'
    // crossfade dipped by 1.6 to 2.4 dB, and in the drag a step at a frame's edge stood 53 dB
    // below the tone. The vocoder alone moves by 0.4 dB under the same drag.
    const auto awayAndBack = [] (double speedSemitones)
    {
        return [speedSemitones] (int call)
        {
            const auto following = speed (speedSemitones);
            return call >= 100 && call < 200 ? Setting { following.semitones + 0.05f, following.ratio } : following;
        };
    };
    struct Case { const char* what; std::function<Setting (int call)> setting; double levelDb; };
    const Case cases[] = {
        { "pitch away and back at speed -12", awayAndBack (-12.0), 0.4 },
        { "pitch away and back at speed -7", awayAndBack (-7.0), 0.4 },
        { "pitch away and back at speed 0", awayAndBack (0.0), 0.4 },
        { "speed dragged", [] (int call) { return speed (-6.0 + 5.0 * std::sin (2.0 * pi * call / 300.0)); }, 0.6 },
    };
    for (const auto& c : cases)
    {
        const auto seams = seamsOf (render ({ tone() }, 512, c.setting).audio[0]);
        EXPECT_LT (seams.aboveDb, -90.0) << c.what;
        EXPECT_GT (seams.quietestDb, -c.levelDb) << c.what;
        EXPECT_LT (seams.loudestDb, c.levelDb) << c.what;
    }
}
