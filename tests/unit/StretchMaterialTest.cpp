#include "StretchMaterial.h"

#include <gtest/gtest.h>

using namespace stretchtest;

namespace
{
// Speed -12 semitones and the stretch mode at 0.5 both play at half speed (ratio 2); 0.5 is the
// other direction.
constexpr double ratios[] = { 2.0, 0.5 };

struct Rendering
{
    Channels audio;
    int latency; // input sample t sits at ratio * t + latency

    int at (double ratio, std::size_t inputSample) const
    {
        return static_cast<int> (ratio * static_cast<double> (inputSample)) + latency;
    }
};

Rendering stretched (const Channels& input, double ratio, float semitones = 0.0f)
{
    spectral::SplitResolutionStretch library (1592612839u);
    library.presetDefault (static_cast<int> (input.size()), rate);
    library.setTransposeSemitones (semitones, 8000.0f / rate);
    auto padded = input;
    for (auto& channel : padded)
        channel.resize (channel.size() + 2 * 5292, 0.0f);
    return { stretch (library, padded, ratio, 512), latencyFor (library.blockSamples(), ratio) };
}

// Spectral distance within 40 dB of the ideal's peak between a moving tone stretched and the same
// moving partials made at the target pitch and speed, both settled: the first and last half
// second of input left out.
double distanceFromIdeal (const PitchMotion& motion, double ratio, float semitones)
{
    const int length = 3 * 44100;
    const int settle = 22050;
    const auto out = stretched ({ movingHarmonicTone (motion, length) }, ratio, semitones);
    const auto ideal = movingHarmonicTone (motion, static_cast<int> (ratio * length), std::exp2 (semitones / 12.0), ratio);
    const auto idealSettle = static_cast<std::size_t> (ratio * settle);
    return spectralDistance (powerSpectrum (out.audio, static_cast<std::size_t> (out.at (ratio, settle)), static_cast<std::size_t> (out.at (ratio, length - settle)), 4096, false),
                             powerSpectrum ({ ideal }, idealSettle, ideal.size() - idealSettle, 4096, false), 4096);
}

// Third-octave band levels in dB from 200 Hz to 5 kHz of all channels between from and to, their
// mean taken out; with every band edge scaled by frequencyScale.
std::vector<double> toneColour (const Channels& x, int from, int to, double frequencyScale = 1.0)
{
    ShortSpectrum transform;
    std::vector<double> power (ShortSpectrum::bins);
    for (const auto& channel : x)
        for (int start = from; start + ShortSpectrum::size <= to; start += ShortSpectrum::size / 4)
        {
            const auto spectrum = transform.of (channel, start);
            for (std::size_t k = 0; k < power.size(); ++k)
                power[k] += std::norm (spectrum[k]);
        }
    std::vector<double> levels;
    const double third = std::pow (2.0, 1.0 / 3.0);
    for (double low = 200.0; low * third <= 5000.0; low *= third)
    {
        double sum = 1.0e-30;
        for (int k = ShortSpectrum::binOf (low * frequencyScale); k < ShortSpectrum::binOf (low * third * frequencyScale); ++k)
            sum += power[static_cast<std::size_t> (k)];
        levels.push_back (10.0 * std::log10 (sum));
    }
    const double mean = std::accumulate (levels.begin(), levels.end(), 0.0) / static_cast<double> (levels.size());
    for (auto& level : levels)
        level -= mean;
    return levels;
}
// Amplitude of the sinusoid at exactly hz in x between from and to, under a Hann window.
double amplitudeAt (const std::vector<float>& x, std::size_t from, std::size_t to, double hz)
{
    std::complex<double> sum {};
    double weights = 0.0;
    const double length = static_cast<double> (to - from);
    for (auto i = from; i < to; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * static_cast<double> (i - from) / length);
        sum += w * static_cast<double> (x[i]) * std::polar (1.0, -2.0 * pi * hz * static_cast<double> (i) / rate);
        weights += w;
    }
    return 2.0 * std::abs (sum) / weights;
}
// A 220 Hz partial with a spread of 60 weaker sines scattered from 190 to 250 Hz, as breath, bow
// noise or a choir's detuning spread a partial; every frequency times multiplier.
std::vector<float> partialWithSpread (int length, double multiplier, double spreadAmplitude)
{
    std::minstd_rand random (5);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<double> sum (static_cast<std::size_t> (length), 0.0);
    const auto addSine = [&sum] (double hz, double amplitude, double phase)
    {
        for (std::size_t n = 0; n < sum.size(); ++n)
            sum[n] += amplitude * std::sin (2.0 * pi * hz * static_cast<double> (n) / rate + phase);
    };
    addSine (220.0 * multiplier, 0.3, 0.0);
    for (int i = 0; i < 60; ++i)
        addSine ((190.0 + 60.0 * unit (random)) * multiplier, spreadAmplitude, 2.0 * pi * unit (random));
    return std::vector<float> (sum.begin(), sum.end());
}

// A tone whose partials lie about as far apart as the short frame can part them: its vibrato hands
// its upper partials to the short frames and back.
const PitchMotion handedOverTone { 100.0, 5.5, 40.0 };
} // namespace

TEST (StretchMaterial, DrumAttacksStayCrisp)
{
    // The synthesised hits rise within the 1 ms of the measuring envelope, out of silence.
    const auto input = drums();
    const auto original = typicalDrumAttack (input, 1.0, 0);
    ASSERT_LT (original.riseMs, 1.5);
    ASSERT_LT (original.preEchoDb, -60.0);

    // Smeared over the overlapping frames, a hit rises over 20 ms with its echo ahead of it
    // within 10 dB. Ratio 5 is where the spin-down ends. Transposed, the hit's regions move by
    // different numbers of bins and must still meet at one instant; left at the phases that only
    // suit their unmoved frequencies, they rise over almost 4 ms at +12 and 5 ms at -12 st. At half
    // speed an octave down, the pitch follows the speed and the hit is simply played slower: moved
    // region by region instead, its echo ahead of it rises to about -22 dB. With no stretch and the
    // pitch raised, hits are carried too, with no delay.
    struct Case { double ratio; float semitones; double extraRiseMs; double preEchoDb; };
    for (const auto& c : { Case { 2.0, 0.0f, 4.0, -20.0 }, Case { 0.5, 0.0f, 4.0, -20.0 }, Case { 5.0, 0.0f, 8.0, -12.0 },
                           Case { 2.0, -12.0f, 2.5, -30.0 }, Case { 2.0, 12.0f, 2.5, -15.0 },
                           Case { 1.0, 12.0f, 2.5, -15.0 } })
    {
        const auto out = stretched (input, c.ratio, c.semitones);
        const auto attack = typicalDrumAttack (out.audio, c.ratio, out.latency);
        EXPECT_LT (attack.riseMs, original.riseMs + c.extraRiseMs) << "ratio " << c.ratio << ", " << c.semitones << " st";
        EXPECT_LT (attack.preEchoDb, c.preEchoDb) << "ratio " << c.ratio << ", " << c.semitones << " st";
    }
}

TEST (StretchMaterial, DrumsKeepTheirToneColour)
{
    // A hit carried twice, at two delays a few milliseconds apart, is comb-filtered: its notches
    // take single bands 3 dB and more below the others. At half speed an octave down, a hit's
    // broadband spread must move down with its tone, or the highs come out too loud.
    const auto input = drums();
    const auto length = input[0].size();
    struct Setting { double ratio; float semitones; };
    for (const auto& s : { Setting { 1.5, 0.0f }, Setting { 2.0, 0.0f }, Setting { 0.5, 0.0f }, Setting { 2.0, -12.0f } })
    {
        const auto original = toneColour (input, 0, static_cast<int> (length), std::exp2 (-s.semitones / 12.0));
        const auto out = stretched (input, s.ratio, s.semitones);
        const auto colour = toneColour (out.audio, out.latency, out.at (s.ratio, length));
        for (std::size_t band = 0; band < colour.size(); ++band)
            EXPECT_NEAR (colour[band], original[band], 2.0) << "ratio " << s.ratio << ", " << s.semitones << " st, band " << band;
    }
}

TEST (StretchMaterial, DrumsMovedAnOctaveKeepTheirToneColour)
{
    // With the pitch moved and the speed kept, a kick's wide low skirt must narrow with its peak.
    // An octave down, moved whole with the peak, it kept its width and filled the bands from 100
    // to 500 Hz 2 to 5 dB too loud: a colour error of 1.46 dB, where the ideal reads 0. Moved bin
    // by bin, two bins land in each output bin, and being neighbours in one windowed frame they
    // added as amplitudes rather than powers: 1 to 2 dB too loud below 320 Hz, a colour error of
    // 0.71. With the lobe kept whole to 5 bins, 1 to 2 dB loud from 125 to 200 Hz: 0.56; an
    // octave up, 1.60 (part of that is the measure's: tape keeps no resonance's width in Hz).
    // Cutting the frames around a hit wherever their gates leave them less than whole, rather
    // than only over the hit's first moments, took 1.47 an octave up where 1.33 is left.
    constexpr int size = 4096;
    const auto input = drums();
    const auto length = input[0].size();
    struct Case { float semitones; double limit; };
    for (const auto& c : { Case { -12.0f, 0.46 }, Case { 12.0f, 1.4 } })
    {
        const auto out = stretched (input, 1.0, c.semitones);
        const auto from = static_cast<std::size_t> (out.latency);
        EXPECT_LT (colourError (powerSpectrum (out.audio, from, from + length, size, false), powerSpectrum (input, 0, length, size, false), std::exp2 (c.semitones / 12.0), size), c.limit)
            << c.semitones << " st";
    }
}

TEST (StretchMaterial, AtHalfSpeedAToneWithVibratoIsTheSameToneAtHalfSpeed)
{
    // With the pitch following the speed, a tone whose pitch moves must come out as the same
    // moving partials an octave down and twice as slow. Moved region by region, a partial that
    // sweeps across bins within one frame spread into sidebands: the output was 16 dB from the
    // ideal, where reading the input at that speed is exact.
    struct Case { double ratio; float semitones; };
    for (const auto& c : { Case { 2.0, -12.0f }, Case { 1.5, -7.01955f } })
    {
        const PitchMotion motion { 150.0, 6.5, 40.0 };
        const int length = 2 * 44100;
        const auto out = stretched ({ movingHarmonicTone (motion, length) }, c.ratio, c.semitones);
        const auto ideal = movingHarmonicTone (motion, static_cast<int> (c.ratio * length), std::exp2 (c.semitones / 12.0), c.ratio);
        double error = 0.0, signal = 0.0;
        // From the first frame wholly inside the input to the last samples, which the input's
        // end reaches into.
        for (auto i = static_cast<std::size_t> (c.ratio * 5292); i + 200 < ideal.size(); ++i)
        {
            const double x = ideal[i];
            const double d = out.audio[0][i + static_cast<std::size_t> (out.latency)] - x;
            error += d * d;
            signal += x * x;
        }
        EXPECT_LT (10.0 * std::log10 (error / signal), -60.0) << "ratio " << c.ratio;
    }
}

// Three voices in close position, raised: their partials lie closer than a short frame parts
// them, and a short frame's region would carry its neighbour's lobe along as a skirt beside
// each partial (6 dB from the ideal spectrum where the long frame alone reads under 1 dB).
TEST (StretchMaterial, AChordRaisedGrowsNoSkirtsBesideItsPartials)
{
    const int length = 3 * 44100;
    const int settle = 22050;
    struct Case { double ratio; float semitones; };
    for (const auto& c : { Case { 1.0, 7.0f }, Case { 1.0, 12.0f }, Case { 2.0, 12.0f } })
    {
        const auto out = stretched ({ heldChord (length) }, c.ratio, c.semitones);
        const auto ideal = heldChord (static_cast<int> (c.ratio * length), std::exp2 (c.semitones / 12.0), c.ratio);
        const auto idealSettle = static_cast<std::size_t> (c.ratio * settle);
        const double distance = spectralDistance (powerSpectrum (out.audio, static_cast<std::size_t> (out.at (c.ratio, settle)), static_cast<std::size_t> (out.at (c.ratio, length - settle)), 4096, false),
                                                  powerSpectrum ({ ideal }, idealSettle, ideal.size() - idealSettle, 4096, false), 4096);
        EXPECT_LT (distance, 2.0) << c.ratio << " " << c.semitones;
    }
}

TEST (StretchMaterial, ATonesMovingPartialsKeepTheirSpectrum)
{
    // A vibrato or a glide moves a high partial by bins between frames. Its phase carried on from
    // whatever region held its new bin before (often the edge of its own region or of the
    // neighbour's) so its frames met out of phase: 1.4 to 2.0 dB from the ideal in the cases
    // below. The measure is the mean dB difference of the long-term spectra within 40 dB of the
    // ideal's peak, the ideal being the same moving partials made at the target pitch and speed.
    struct Case { PitchMotion motion; double ratio; float semitones; };
    for (const auto& c : { Case { { 250.0, 5.5, 15.0 }, 1.0, -12.0f }, Case { { 250.0, 5.5, 15.0 }, 1.5, 7.0f },
                           Case { { 300.0, 5.0, 20.0, -3.0 }, 2.0, 7.0f } })
        EXPECT_LT (distanceFromIdeal (c.motion, c.ratio, c.semitones), 1.3) << c.motion.hz << " Hz, ratio " << c.ratio << ", " << c.semitones << " st";
}

TEST (StretchMaterial, AWideVibratoShiftedInPitchKeepsItsSpectrum)
{
    // A 0.12 s frame holds most of a vibrato cycle: a partial that moves meets the next frame with
    // a phase error that grows with the square of the frame length, most for the high partials
    // that move furthest. From one frame length alone these cases came out 1.2 to 2.2 dB from the
    // ideal (a dedicated engine reaches 0.3 to 1.2); the same measure as above.
    struct Case { PitchMotion motion; float semitones; };
    for (const auto& c : { Case { { 150.0, 6.5, 40.0 }, 7.0f }, Case { { 150.0, 6.5, 40.0 }, 12.0f },
                           Case { { 250.0, 5.5, 15.0 }, 7.0f }, Case { { 250.0, 5.5, 15.0 }, 12.0f } })
        EXPECT_LT (distanceFromIdeal (c.motion, 1.5, c.semitones), 0.8) << c.motion.hz << " Hz, " << c.semitones << " st";
}

TEST (StretchMaterial, TheCallersBlockSizeDoesNotChangeWhatTheShortFramesDo)
{
    // The short units follow the long unit's frames (when to wake, where the bands part, whose
    // phases to take). They used to read the long unit's latest decision at the start of each
    // call, so the host's block size moved those moments: the bench's sung phrase stretched in
    // blocks of 512 and of 333 samples came out different by as much as 19 dB under its peak.
    struct Case { PitchMotion motion; double ratio; float semitones; };
    for (const auto& c : { Case { { 250.0, 5.5, 15.0 }, 1.5, 0.0f }, Case { { 250.0, 5.5, 15.0 }, 1.0, 7.0f },
                           Case { handedOverTone, 2.0, -5.0f } })
    {
        const Channels input { movingHarmonicTone (c.motion, 2 * 44100) };
        const auto render = [&] (int blockSize)
        {
            spectral::SplitResolutionStretch library (1592612839u);
            library.presetDefault (1, rate);
            library.setTransposeSemitones (c.semitones, 8000.0f / rate);
            return stretch (library, input, c.ratio, blockSize);
        };
        const auto expected = render (512);
        for (const int blockSize : { 333, 64, 4096 })
            EXPECT_TRUE (render (blockSize) == expected) << c.motion.hz << " Hz, ratio " << c.ratio << ", " << c.semitones << " st, blocks of " << blockSize;
    }
}

TEST (StretchMaterial, UpperPartialsKeepTheirLevelAsTheShortFramesTakeThemOverAndBack)
{
    // Each unit turned the partials its own way, so their frames crossfaded out of phase and lost
    // power: the band above the split came out 1.1 and 2.0 dB under the band below it (0 and
    // +12 st), where the long unit alone leaves it 0.5 and 1.3 dB under (a partial this wide a
    // vibrato moves smears in the long frame).
    const int length = 3 * 44100;
    const int settle = 22050;
    const double ratio = 1.5;
    const auto input = movingHarmonicTone (handedOverTone, length);
    const auto inputPower = powerSpectrum ({ input }, settle, static_cast<std::size_t> (length - settle), 4096, false);
    struct Case { float semitones; double mostLost; };
    for (const auto& c : { Case { 0.0f, 0.75 }, Case { 12.0f, 1.65 } })
    {
        const auto out = stretched ({ input }, ratio, c.semitones);
        const auto outPower = powerSpectrum (out.audio, static_cast<std::size_t> (out.at (ratio, settle)), static_cast<std::size_t> (out.at (ratio, length - settle)), 4096, false);
        const double multiplier = std::exp2 (c.semitones / 12.0);
        const auto bandAgainstInput = [&] (double low, double high)
        { return bandPowerDb (outPower, 4096, low * multiplier, high * multiplier) - bandPowerDb (inputPower, 4096, low, high); };
        EXPECT_GT (bandAgainstInput (800.0, 2500.0) - bandAgainstInput (100.0, 400.0), -c.mostLost) << c.semitones << " st";
    }
}

TEST (StretchMaterial, ALowVibratoRaisedInPitchKeepsItsSpectrum)
{
    // Partials 80 Hz apart stay with the long frames. Each frame moved a partial by its mean
    // frequency over the last hop, half a hop behind the frame's centre, so where a pitch shift
    // moves a vibrato's partials apart from frame to frame, neighbouring frames met out of phase:
    // 1.20, 0.69 and 1.22 dB from the ideal in these cases. The same measure as above.
    const PitchMotion motion { 80.0, 5.0, 25.0 };
    struct Case { double ratio; float semitones; double most; };
    for (const auto& c : { Case { 1.0, 12.0f, 1.15 }, Case { 1.0, 7.0f, 0.65 }, Case { 1.5, 12.0f, 1.17 } })
        EXPECT_LT (distanceFromIdeal (motion, c.ratio, c.semitones), c.most) << "ratio " << c.ratio << ", " << c.semitones << " st";
}

TEST (StretchMaterial, ATonesLevelHoldsAsTheShortFramesTakeItsUpperPartialsOverAndBack)
{
    // A frame that leaves the upper band to the short unit, where the frame before kept it (or
    // the other way round), differs from that frame by the band: measured as lost coherence, it
    // raised the overlap gain, and this tone came out 0.08 dB loud raised by 7 and 12 st.
    const int length = 3 * 44100;
    const int settle = 22050;
    const auto input = movingHarmonicTone (handedOverTone, length);
    const double inputLevel = rms (input, settle, static_cast<std::size_t> (length - settle));
    struct Case { double ratio; float semitones; };
    for (const auto& c : { Case { 1.5, 12.0f }, Case { 1.0, 7.0f }, Case { 2.0, 7.0f } })
    {
        const auto out = stretched ({ input }, c.ratio, c.semitones);
        const auto from = static_cast<std::size_t> (out.at (c.ratio, settle));
        const auto to = static_cast<std::size_t> (out.at (c.ratio, length - settle));
        EXPECT_NEAR (20.0 * std::log10 (rms (out.audio[0], from, to) / inputLevel), 0.0, 0.05) << "ratio " << c.ratio << ", " << c.semitones << " st";
    }
}

TEST (StretchMaterial, ALowGlidingToneShiftedInPitchKeepsTheGapsBetweenItsPartials)
{
    // A 100 Hz tone's partials lie three short-frame bins apart, and each one's lobe reaches into
    // its neighbours' regions. Moved with them, it put a copy of every partial 15 to 20 dB under
    // it into the gaps of the shifted series: these cases came out 0.20, 0.37 and 0.12 dB from
    // the ideal (a dedicated engine reaches 0.10, 0.16 and 0.03).
    struct Case { float semitones; double limit; };
    for (const auto& c : { Case { 7.0f, 0.13 }, Case { 12.0f, 0.3 }, Case { -12.0f, 0.09 } })
        EXPECT_LT (distanceFromIdeal ({ 100.0, 0.0, 0.0, 2.0 }, 1.0, c.semitones), c.limit) << c.semitones << " st";
}

TEST (StretchMaterial, APartialsOwnSpreadMovesWithItsOwnFrequency)
{
    // A sung or bowed partial is more than a window's lobe: breath, bow noise and a choir's
    // detuning spread it over tens of Hz, and that spread belongs where its own frequency maps.
    // The long frame parts it from the partial's main lobe, two bins either side; kept with the
    // partial out to three bins, the spread 20 to 30 Hz under and over a 220 Hz partial raised an
    // octave stayed 20 to 30 Hz from it, and the bands where it belongs came out 26 and 41 dB
    // under the ideal. The short frames cannot part it (a lone partial is theirs in the whole
    // stretcher), so the long unit is tried alone.
    const int length = 3 * 44100;
    const int settle = 22050;
    const auto spreadPartial = [] (double multiplier) { return partialWithSpread (length, multiplier, 0.003); };
    spectral::SpectralStretch longUnit (1592612839u);
    longUnit.presetDefault (1, rate);
    longUnit.setTransposeSemitones (12.0f, 8000.0f / rate);
    auto input = spreadPartial (1.0);
    input.resize (input.size() + 2 * static_cast<std::size_t> (longUnit.blockSamples()), 0.0f);
    const auto out = stretch (longUnit, { input }, 1.0, 512);
    const auto latency = static_cast<std::size_t> (latencyFor (longUnit.blockSamples(), 1.0));
    const auto ideal = spreadPartial (2.0);

    const int size = 16384;
    const auto outPower = powerSpectrum (out, settle + latency, length - settle + latency, size, true);
    const auto idealPower = powerSpectrum ({ ideal }, settle, static_cast<std::size_t> (length - settle), size, true);
    // The outer parts of the spread, raised: from 20 to 30 Hz either side of the partial.
    for (const auto& [low, high] : { std::pair { 380.0, 400.0 }, std::pair { 480.0, 500.0 } })
        EXPECT_NEAR (bandPowerDb (outPower, size, low, high), bandPowerDb (idealPower, size, low, high), 9.0) << low << " to " << high << " Hz";
}

TEST (StretchMaterial, APartialsOwnSpreadKeepsItsLevel)
{
    // Where a partial's spread is loud enough to be told from its main lobe, the bins that hold it
    // turn at their own frequency and lose the frame's shape. Without a gain of their own, the
    // spread's outer parts (20 to 30 Hz from the partial), against the partial, came out 1.8 and
    // 2.1 dB under the input's stretched by 1.5 and 2, and 3.7 dB under the ideal's raised an
    // octave, where they now read 0.1 over, 0.3 and 1.9 under (the gain makes up for the shape
    // alone; raised, they also leave bins empty between them, which keeps noise at its level but
    // leaves a steady spread like this one under its own).
    const int length = 3 * 44100;
    const int settle = 22050;
    const int size = 16384;
    const double spread = 0.02;
    // Against the partial's own level, which the stretch keeps.
    const auto outerSpreadDb = [size] (const std::vector<double>& power, double multiplier)
    {
        const auto band = [&] (double low, double high) { return std::pow (10.0, bandPowerDb (power, size, low * multiplier, high * multiplier) / 10.0); };
        return powerDb ((band (190.0, 200.0) + band (240.0, 250.0)) / band (210.0, 230.0));
    };
    struct Case { double ratio; float semitones; double limit; };
    for (const auto& c : { Case { 1.5, 0.0f, 0.8 }, Case { 2.0, 0.0f, 0.8 }, Case { 1.0, 12.0f, 2.5 } })
    {
        spectral::SpectralStretch longUnit (1592612839u);
        longUnit.presetDefault (1, rate);
        longUnit.setTransposeSemitones (c.semitones, 8000.0f / rate);
        auto input = partialWithSpread (length, 1.0, spread);
        input.resize (input.size() + 2 * static_cast<std::size_t> (longUnit.blockSamples()), 0.0f);
        const auto out = stretch (longUnit, { input }, c.ratio, 512);
        const auto latency = static_cast<std::size_t> (latencyFor (longUnit.blockSamples(), c.ratio));
        const double multiplier = std::exp2 (c.semitones / 12.0);
        const auto ideal = partialWithSpread (length, multiplier, spread);
        const double outDb = outerSpreadDb (powerSpectrum (out, static_cast<std::size_t> (c.ratio * settle) + latency,
                                                           static_cast<std::size_t> (c.ratio * (length - settle)) + latency, size, true), multiplier);
        const double idealDb = outerSpreadDb (powerSpectrum ({ ideal }, settle, static_cast<std::size_t> (length - settle), size, true), multiplier);
        EXPECT_NEAR (outDb, idealDb, c.limit) << "ratio " << c.ratio << ", " << c.semitones << " st";
    }
}

TEST (StretchMaterial, ASungToneLoweredKeepsItsSpectrumAndLevel)
{
    // A voice's vibrato in the singing range, lowered: its lowest partials fall below the split,
    // where the long frame smeared their motion and the overlap-add lost level. The short frame
    // now follows them where they lie far enough apart for it to part them; from the long frame
    // these cases came out 0.60 and 1.28 dB from the ideal and 0.25 and 0.45 dB quiet. A partial
    // whose move swung about a half bin flipped its whole-bin move, and its frames' shape, with
    // each cycle: 0.39 and 1.09 dB from the ideal.
    struct Case { float semitones; double distanceLimit, levelLimit; };
    const PitchMotion motion { 500.0, 6.0, 40.0 };
    const int length = 3 * 44100;
    const int settle = 22050;
    for (const auto& c : { Case { -5.0f, 0.3, 0.1 }, Case { -12.0f, 0.5, 0.1 } })
    {
        const auto out = stretched ({ movingHarmonicTone (motion, length) }, 1.0, c.semitones);
        const auto ideal = movingHarmonicTone (motion, length, std::exp2 (c.semitones / 12.0));
        const auto from = static_cast<std::size_t> (out.at (1.0, settle));
        const auto to = static_cast<std::size_t> (out.at (1.0, length - settle));
        const auto idealTo = static_cast<std::size_t> (length - settle);
        const double distance = spectralDistance (powerSpectrum (out.audio, from, to, 4096, false),
                                                  powerSpectrum ({ ideal }, settle, idealTo, 4096, false), 4096);
        EXPECT_LT (distance, c.distanceLimit) << c.semitones << " st";
        EXPECT_LT (std::abs (decibels (rms (out.audio[0], from, to) / rms (ideal, settle, idealTo))), c.levelLimit) << c.semitones << " st";
    }
}

TEST (StretchMaterial, AStillToneMovedDownAnOctaveHoldsItsLevelFromFrameToFrame)
{
    // Moved down an octave, a tone's partials land a few short-frame bins apart and beat within
    // each frame. The gain that gives back the power an incoherent overlap-add loses read those
    // beats as lost coherence, differently in every frame: the tone swung in level at the frame
    // rate, its click score 0.3 dB where a steady tone scores nothing.
    const int length = 3 * 44100;
    const int settle = 22050;
    for (const double ratio : { 1.0, 1.5 })
    {
        const auto out = stretched ({ movingHarmonicTone ({ 220.0 }, length) }, ratio, -12.0f);
        const double score = clickScore (out.audio[0], static_cast<std::size_t> (out.at (ratio, settle)),
                                         static_cast<std::size_t> (out.at (ratio, length - settle)), 110.0);
        EXPECT_LT (score, 0.15) << "ratio " << ratio;
    }
}

TEST (StretchMaterial, ABassNoteUnderDrumHitsKeepsItsLevel)
{
    // A frame carrying a hit delays it to its stretched place. Delayed with it, a note that was
    // already sounding met its own undelayed copy in the frames around and partly cancelled:
    // a bass line came out 2 dB quiet at ratio 1.5.
    auto input = drums();
    const auto bass = movingHarmonicTone ({ 55.0 }, static_cast<int> (input[0].size()));
    for (auto& channel : input)
        for (std::size_t i = 0; i < channel.size(); ++i)
            channel[i] += 2.0f * bass[i];
    const auto length = input[0].size();
    double inputPower = 0.0;
    for (const auto& channel : input)
        inputPower += std::pow (rms (channel, 0, length), 2.0);
    struct Setting { double ratio; float semitones; };
    for (const auto& s : { Setting { 1.5, 0.0f }, Setting { 2.0, 0.0f }, Setting { 1.5, 7.0f } })
    {
        const auto out = stretched (input, s.ratio, s.semitones);
        double outPower = 0.0;
        for (const auto& channel : out.audio)
            outPower += std::pow (rms (channel, static_cast<std::size_t> (out.latency), static_cast<std::size_t> (out.at (s.ratio, length))), 2.0);
        EXPECT_NEAR (10.0 * std::log10 (outPower / inputPower), 0.0, 0.5) << "ratio " << s.ratio << ", " << s.semitones << " st";
    }
}

namespace
{
// A line of bright low notes, each swelling in over its first 40 ms as a plucked bass does.
std::vector<float> pluckedBassLine()
{
    constexpr double noteSeconds = 0.25;
    const double keys[] = { 28, 28, 31, 33, 28, 35, 33, 36, 36, 35, 31, 28 };
    std::vector<float> line (static_cast<std::size_t> (std::size (keys) * noteSeconds * rate));
    for (std::size_t n = 0; n < line.size(); ++n)
    {
        const double t = static_cast<double> (n) / rate;
        const auto note = std::min (static_cast<std::size_t> (t / noteSeconds), std::size (keys) - 1);
        const double local = t - static_cast<double> (note) * noteSeconds;
        const double hz = 440.0 * std::exp2 ((keys[note] - 69.0) / 12.0);
        double sum = 0.0;
        for (int k = 1; k <= 30; ++k)
            sum += std::exp (-3.0 * local * (1.0 + 0.2 * k)) / k * std::sin (2.0 * pi * hz * k * local + 0.3 * k);
        line[n] = static_cast<float> (0.2 * sum * std::min (1.0, local / 0.04));
    }
    return line;
}
} // namespace

TEST (StretchMaterial, ABassLineWhoseNotesSwellInKeepsItsLevel)
{
    // A plucked bass swells in over its first periods, each pulse of its sample differences
    // several times the last. Read as hits, a note's second and third pulses were carried
    // (delayed) against the frames around them and partly cancelled there: a bass line of bright
    // low notes, each swelling in over 40 ms, came out 0.2 dB quiet at ratio 1.5.
    const auto line = pluckedBassLine();
    const auto length = line.size();
    for (const double ratio : { 1.5, 2.0 })
    {
        const auto out = stretched ({ line }, ratio);
        const double level = rms (out.audio[0], static_cast<std::size_t> (out.latency), static_cast<std::size_t> (out.at (ratio, length))) / rms (line, 0, length);
        EXPECT_NEAR (20.0 * std::log10 (level), 0.0, 0.12) << "ratio " << ratio;
    }
}

TEST (StretchMaterial, ABassLineStretchedKeepsItsToneColour)
{
    // Stretched, the frames around a note's onset are gated, and their moved partials spread into
    // the gates, which the overlap-add counts on. Cut there, every onset lost the frames' share
    // beside it: at half speed the line's bands came out twice as far out of shape (a colour
    // error of 0.38 dB rather than 0.20).
    constexpr int size = 4096;
    const auto line = pluckedBassLine();
    const auto length = line.size();
    constexpr double ratio = 2.0;
    const auto out = stretched ({ line }, ratio);
    const auto from = static_cast<std::size_t> (out.latency);
    const auto to = static_cast<std::size_t> (out.at (ratio, length));
    EXPECT_LT (colourError (powerSpectrum (out.audio, from, to, size, false), powerSpectrum ({ line }, 0, length, size, false), 1.0, size, 50.0), 0.3);
}

TEST (StretchMaterial, ABrightLowToneKeepsItsHarmonics)
{
    // A low tone rich in harmonics is a pulse once per period in its sample differences. Under
    // 86 Hz the period outlasts the look-back of the attack search, so pulses read as hits, and
    // at half speed nearly every frame carried one, delayed against the frames around it: a
    // harmonic below 2 kHz came out 30 to 50 dB low for every tone at ratio 2 and +7 st, and for
    // 41 Hz at ratio 1.5; others were off by about 1 to 4 dB. Each harmonic must keep its level.
    struct Setting { double ratio; float semitones; };
    for (const double hz : { 41.0, 55.0, 80.0 })
        for (const auto& s : { Setting { 1.5, 0.0f }, Setting { 2.0, 0.0f }, Setting { 2.0, 7.0f } })
        {
            const auto out = stretched ({ movingHarmonicTone ({ hz }, 2 * 44100) }, s.ratio, s.semitones);
            const auto from = static_cast<std::size_t> (out.at (s.ratio, 22050));
            const auto to = static_cast<std::size_t> (out.at (s.ratio, 3 * 22050));
            const double multiplier = std::exp2 (s.semitones / 12.0);
            double worst = 0.0;
            for (int harmonic = 1; harmonic * hz * multiplier < 2000.0; ++harmonic)
                worst = std::max (worst, std::abs (decibels (amplitudeAt (out.audio[0], from, to, harmonic * hz * multiplier) * harmonic / 0.2)));
            EXPECT_LT (worst, 1.0) << hz << " Hz, ratio " << s.ratio << ", " << s.semitones << " st";
        }
}

TEST (StretchMaterial, StereoImageHolds)
{
    // The hat reaches one channel later, the snare leans left, the detuned chord voices sit apart:
    // each bin keeps a phase difference between the channels that stretching must not blur.
    for (const auto& input : { drums(), chords() })
    {
        const auto length = input[0].size();
        const double original = interChannelCoherence (input, 0, static_cast<int> (length));
        for (const double ratio : ratios)
        {
            const auto out = stretched (input, ratio);
            EXPECT_GT (interChannelCoherence (out.audio, out.latency, out.at (ratio, length)), original - 0.03) << "ratio " << ratio;
        }
    }
}

TEST (StretchMaterial, DrumDecaysDoNotRing)
{
    // Noise decays stay noise: sustained narrow peaks would lower the flatness from about 0.56.
    const auto input = drums();
    ASSERT_GT (decayFlatness (input, 1.0, 0), 0.5);
    for (const double ratio : ratios)
    {
        const auto out = stretched (input, ratio);
        EXPECT_GT (decayFlatness (out.audio, ratio, out.latency), 0.48) << "ratio " << ratio;
    }
}

TEST (StretchMaterial, SpeechKeepsItsSyllablesAndIdenticalChannels)
{
    const auto spoken = speech();
    ASSERT_GT (spoken.size(), static_cast<std::size_t> (rate)) << "espeak-ng (installed by scripts/setup.sh) made no speech";
    for (const double ratio : ratios)
    {
        const auto out = stretched ({ spoken, spoken }, ratio);
        EXPECT_TRUE (out.audio[0] == out.audio[1]) << "ratio " << ratio;
        EXPECT_GT (envelopeCorrelation (spoken, out.audio[0], ratio, out.latency), 0.85) << "ratio " << ratio;
    }
}
