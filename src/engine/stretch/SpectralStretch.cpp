#include "engine/stretch/SpectralStretch.h"

#include "engine/stretch/FiniteSamples.h"
#include "engine/stretch/PhaseAngle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace spectral
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    // Below this peak level (about -180 dB) a frame is treated as silence: no transform runs
    // and the phase history starts afresh with the next sound.
    constexpr float silenceLevel = 1.0e-9f;

    // An onset is a frame in which bins holding this share of the energy rose by more than
    // 6 dB per interval of input; such bins take their analysis phases again, so an attack is
    // rebuilt as it was played instead of being smeared by accumulated phase.
    constexpr float onsetShare = 0.3f;
    constexpr float onsetRisePerInterval = 4.0f;

    // Regions that are not tonal get randomised phases once a frame covers this much more output
    // than input (fully at the upper figure): long stretches of noise otherwise turn into steady,
    // metallic partials.
    constexpr float randomiseFromStretch = 2.0f;
    constexpr float randomiseFullStretch = 4.0f;

    // A peak whose phase-derived frequency agrees with its magnitude-derived position to within
    // this many bins is taken as a steady partial.
    constexpr float tonalAgreementBins = 0.3f;

    // A region moves and turns with its peak, which is right for the partial's main lobe only: a
    // bin further off that holds something else belongs, under a pitch change, where its own
    // frequency maps, and turns at its own frequency under a stretch. Where a region is broad (its
    // bins beyond the lobe's half width hold more than broadRegionShare of the lobe's energy), those
    // bins move by their own frequency instead. A steady partial's window leaves -32 dB or less
    // there, so a sine keeps its region whole and its skirt clean; a kick's wide low skirt, kept
    // whole, kept its width an octave down and filled the bands above it (+2 to +5 dB from 100 to
    // 500 Hz); a voice's breath and rumble under its lowest partial, moved with it, left the
    // third-octave bands under the fundamental up to 7 dB off, raised or stretched. Frames with an
    // attack take a region as broad only past attackBroadRegionShare: their wide spectrum is the
    // attack itself, which keeps its shape to stay sharp (a faded-in sine lowered an octave rose
    // with a second difference 1.18 times the ideal's where it now has 1.10).
    //
    // The narrow lobe serves most frames. Lowered, the bins moved by their own frequency gather,
    // keeping their power (see addGatheredBins); with the wide lobe drums an octave down still came
    // out 1 to 2 dB loud from 125 to 200 Hz and as much quiet above. Raised, they land apart with
    // empty bins between: around a hit delayed into its stretched place, far bins moved so made
    // it rise a millisecond slower at twice the length an octave up, so those frames keep the
    // wide lobe. Everywhere else the narrow one kept a voice's, a piano's and drums' colour an
    // octave up (worst third-octave error 1.9 to 1.6, 1.0 to 0.9 and 1.6 to 1.4 dB).
    //
    // The narrow lobe is the Hann window's main lobe: two bins either side of the peak bin reach
    // its edge wherever in the bin the partial lies. What lies further out is the partial's own
    // spread (a choir's detuning, a bow's or a breath's noise), which belongs where its own
    // frequency maps like any partial: kept with the lobe out to three bins, a sung note raised an
    // octave came out 8 to 9 dB empty in the semitone under its fundamental, and the voice's
    // third-octave error at 1.5 and 2 times the length was 0.68 and 0.74 dB where it is now 0.42.
    constexpr int lobeHalfWidth = 5;
    constexpr int narrowLobeHalfWidth = 2;
    constexpr float broadRegionShare = 0.003f;
    constexpr float attackBroadRegionShare = 0.1f;

    // x rounded to the nearest whole number, halves to even, as rint does in the default
    // rounding mode, for |x| below 2^51: adding 1.5 * 2^52 leaves no bits below the units. Two
    // additions, where rint is a branch or a call without SSE4.1.
    double nearestWhole (double x) noexcept
    {
        constexpr double shifter = 6755399441055744.0;
        return (x + shifter) - shifter;
    }

    double wrapPhase (double phase) noexcept
    {
        // Round differs from nearestWhole only at an exact half turn, where pi and -pi are the
        // same angle. A multiply by the reciprocal, not a division: this runs for every bin that
        // turns on its own (see advanceBins).
        constexpr double turnsPerRadian = 1.0 / twoPi;
        return phase - twoPi * nearestWhole (phase * turnsPerRadian);
    }

    bool isSilent (float level) noexcept { return level < silenceLevel; }

    // The nearest whole to x, halves away from zero, as lround gives it without its library
    // call: x less its whole part is exact, and says which way to go.
    int roundedHalfAway (double x) noexcept
    {
        const auto whole = static_cast<int> (x);
        const double rest = x - whole;
        return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
    }

    // x turned by the unit phasor r, as a product of the components: std::complex's own product
    // checks for infinities and calls a library routine where it finds NaNs.
    std::complex<float> turnedBy (std::complex<float> x, std::complex<float> r) noexcept
    {
        return { x.real() * r.real() - x.imag() * r.imag(), x.real() * r.imag() + x.imag() * r.real() };
    }

    // The output bin nearest where bin lands. Bins map to non-negative places, where truncating a
    // half more rounds as lround does, without its library call.
    int nearestTarget (const FrequencyMap& map, int bin) noexcept { return static_cast<int> (map (bin) + 0.5); }

    double sinc (double x) noexcept { return x != 0.0 ? std::sin (x) / x : 1.0; }

    // The angle theta in [0, pi] with sinc (theta) = correlation, by bisection: sinc falls
    // steadily from 1 to 0 there.
    double driftForCorrelation (double correlation) noexcept
    {
        double low = 0.0, high = twoPi / 2.0;
        for (int halving = 0; halving < 60; ++halving)
        {
            const double middle = 0.5 * (low + high);
            (sinc (middle) > correlation ? low : high) = middle;
        }
        return 0.5 * (low + high);
    }

    // Attacks are found in the sample-to-sample difference, in blocks of attackBlock samples: a
    // block ten times louder than the attackLookBack blocks before it, and not far below the
    // frame's loudest block.
    constexpr int attackBlock = 64;
    constexpr int attackLookBack = 8;
    constexpr float attackStrength = 0.05f;
    constexpr float attackRise = 10.0f;
    // An attack is abrupt: its block or the next (where one that starts late in its block is
    // whole) holds at least this share of the loudest of the attackPeakBlocks after them. A note
    // that fades in over some milliseconds rises block by block instead; carried as a hit, its
    // tone would meet the frames after it out of phase.
    constexpr float attackPeakShare = 0.5f;
    constexpr int attackPeakBlocks = 4;
    // An attack's block is more than 1 / repeatedPulseShare times as strong as any block in the
    // interval before it; see repeatsEarlierPulse. A low note swelling in is told from a hit by
    // an earlier pulse of at least swellingPulseShare of this one, which stands pulseContrast
    // times above the blocks just before this one, while the interval from here on holds less
    // than newSoundRise times the signal energy of the interval before.
    constexpr float repeatedPulseShare = 0.5f;
    constexpr float swellingPulseShare = 0.1f;
    constexpr float pulseContrast = 4.0f;
    constexpr float newSoundRise = 4.0f;
    int pulseLookBack (int interval) noexcept { return std::max (attackLookBack, interval / attackBlock); }
    // Within its block, an attack starts at the first sample with this share of the block's mean
    // difference energy or more.
    constexpr float onsetShareOfBlock = 0.1f;
    // Gates around an attack fade over attackFade samples; frames after the one that carries the
    // attack leave out its first attackHold samples, and an attack found within them is taken as
    // part of the one carried.
    constexpr int attackFade = 32;
    constexpr int attackHold = 256;
    // A speed change moves the pitch with it when the input read per frame and the pitch ratio
    // agree to within this share. Frames read at the pitch ratio from places set by the input
    // read then overlap within a fraction of a sample.
    constexpr double speedTolerance = 0.002;
    // Handing back to the input read at speed, the vocoder turns its partials home by at most
    // homingStep a frame (a partial off by 1 Hz at the default interval), for at most homingFrames.
    constexpr double homingStep = twoPi / 32.0;
    constexpr int homingFrames = 16;
    // Where frames miss part of their window, the others are raised by at most 1 / minimumCover.
    constexpr float minimumCover = 0.25f;
    // The upper band is left to the other unit only while the skirts its partials that sound
    // (within 30 dB of the frame's strongest) would grow from neighbours closer than this share
    // of its spacing, each the weaker of the two's power, hold at most crowdedShare of their
    // power. Partials as far apart as the spacing, a low voice's harmonics, part well enough
    // with their lobes parted (see NeighbourLobes); closer ones, a chord's notes, do not.
    constexpr float soundingShare = 1.0e-3f;
    constexpr double crowdingSpacing = 0.8;
    constexpr double crowdedShare = 0.25;
    constexpr int crowdedFramesToKeep = 4;
} // namespace

SpectralStretch::SpectralStretch (std::uint32_t seedValue)
    : seed (seedValue), random (seedValue)
{
}

int SpectralStretch::defaultBlockSamples (float sampleRate) noexcept
{
    // 0.12 s, or a little less where that length has a large prime factor (at 41 kHz, 4920 is
    // 120 times 41): the transform would allocate while it runs.
    const double samples = 0.12 * static_cast<double> (sampleRate);
    auto block = std::isfinite (samples) && samples > 0.0 && samples < 1.0e9 ? static_cast<int> (samples) : 0;
    while (block > 1 && ! RealFft::hasSmallFactorsOnly (block))
        --block;
    return block;
}

int SpectralStretch::defaultIntervalSamples (float sampleRate) noexcept
{
    const double samples = 0.03 * static_cast<double> (sampleRate);
    return std::isfinite (samples) && samples > 0.0 && samples < 1.0e9 ? static_cast<int> (samples) : 0;
}

bool SpectralStretch::isUsableShape (int channels, int blockSamples, int intervalSamples) noexcept
{
    // Frames must overlap at least by half for the overlap-add to be normalisable everywhere.
    return channels >= 1 && channels <= maxChannels && blockSamples >= 16 && intervalSamples >= 1
           && intervalSamples <= blockSamples / 2;
}

bool SpectralStretch::presetDefault (int channels, float sampleRate)
{
    return configure (channels, defaultBlockSamples (sampleRate), defaultIntervalSamples (sampleRate));
}

bool SpectralStretch::configure (int channels, int blockSamples, int intervalSamples)
{
    if (! isUsableShape (channels, blockSamples, intervalSamples))
        return false;

    if (channels != channelCount || blockSamples != block || intervalSamples != interval)
    {
        const auto w = static_cast<std::size_t> (blockSamples);
        fft.setSize (blockSamples);
        bins = fft.bins();
        stride = (static_cast<std::size_t> (bins) + 7) / 8 * 8; // keeps every channel SIMD-aligned
        const auto spectrumCount = stride * static_cast<std::size_t> (channels);

        analysisWindow.resize (w);
        synthesisWindow.resize (w);
        inputHistory.resize (w * static_cast<std::size_t> (channels));
        rawFrames.resize (w * static_cast<std::size_t> (channels));
        attackEnergy.resize (w / attackBlock + 1);
        signalEnergy.resize (w / attackBlock + 1);
        channelEnergy.resize (w / attackBlock + 1);
        differenceEnergy.resize (w);
        gateGains.resize (w);
        missingCover.resize (w);
        upperCover.resize (w);
        lowerCover.resize (w);
        frameWeight.resize (w);
        outputSum.resize (w * static_cast<std::size_t> (channels));
        frameStride = (w + 7) / 8 * 8;
        frames.resize (frameStride * static_cast<std::size_t> (channels));
        spectra.resize (spectrumCount);
        previousSpectra.resize (spectrumCount);
        shifted.resize (spectrumCount);
        gathered.assign (spectrumCount, {});
        gatheredPower.assign (spectrumCount, 0.0f);
        power.resize (static_cast<std::size_t> (bins));
        previousPower.resize (static_cast<std::size_t> (bins));
        frequency.resize (static_cast<std::size_t> (bins));
        centreFrequency.resize (static_cast<std::size_t> (bins));
        frequencySlope.resize (static_cast<std::size_t> (bins));
        previousFrequency.assign (static_cast<std::size_t> (bins), -1.0f);
        previousFrequencySlope.assign (static_cast<std::size_t> (bins), 0.0f);
        peakSources.resize (static_cast<std::size_t> (SpectralPeaks::mostPeaks (bins)));
        neighbourLobes.prepare (bins, channels, stride, SpectralPeaks::mostPeaks (bins));
        previousPeaks.resize (peakSources.size());
        binRotors.resize (static_cast<std::size_t> (bins));
        turningBins.resize (static_cast<std::size_t> (bins));
        turningAngles.resize (static_cast<std::size_t> (bins));
        turningCosines.resize (static_cast<std::size_t> (bins));
        turningSines.resize (static_cast<std::size_t> (bins));
        rotation.resize (static_cast<std::size_t> (bins));
        previousRotation.resize (static_cast<std::size_t> (bins));
        binShift.resize (static_cast<std::size_t> (bins));
        previousBinShift.resize (static_cast<std::size_t> (bins));
        synthesised.resize (w * static_cast<std::size_t> (channels));
        speedReadWeight.resize (w);
        previousSynthesised.resize (w * static_cast<std::size_t> (channels));
        peaks.setBins (bins);

        // Hann analysis and synthesis windows. Frames start on multiples of the interval, so the
        // overlap-add sum at a frame offset n depends on n mod interval only; dividing it out
        // makes the windows sum to exactly one for any block and interval.
        for (std::size_t n = 0; n < w; ++n)
            analysisWindow[n] = static_cast<float> (0.5 - 0.5 * std::cos (twoPi * static_cast<double> (n) / static_cast<double> (w)));
        for (std::size_t n = 0; n < w; ++n)
        {
            double overlapSum = 0.0;
            for (auto m = n % static_cast<std::size_t> (intervalSamples); m < w; m += static_cast<std::size_t> (intervalSamples))
                overlapSum += static_cast<double> (analysisWindow[m]) * analysisWindow[m];
            synthesisWindow[n] = static_cast<float> (analysisWindow[n] / (overlapSum * static_cast<double> (w)));
        }

        channelCount = channels;
        block = blockSamples;
        interval = intervalSamples;
        speedRead.resize (static_cast<std::size_t> (speedLineLength()) * static_cast<std::size_t> (channels));
        prepareCoherenceGains();
        prepareFractionTaps();
    }
    splitBin = static_cast<double> (crossover) * block;
    topBin = static_cast<double> (bandTop) * block;

    reset();
    return true;
}

void SpectralStretch::setTransposeSemitones (float semitones, float tonalityLimit) noexcept
{
    multiplier = static_cast<float> (std::pow (2.0, static_cast<double> (semitones) / 12.0));
    tonality = tonalityLimit > 0.0f ? tonalityLimit / std::sqrt (multiplier) : 1.0f;
}

void SpectralStretch::setBand (float newCrossover, Band newBand, int newHandOverSpacing) noexcept
{
    crossover = std::isfinite (newCrossover) && newCrossover > 0.0f ? std::min (newCrossover, 0.5f) : 0.0f;
    band = newBand;
    handOverSpacing = newHandOverSpacing;
    splitBin = static_cast<double> (crossover) * block;
}

void SpectralStretch::setBandTop (float top) noexcept
{
    bandTop = std::isfinite (top) && top > 0.0f ? std::min (top, 0.5f) : 0.0f;
    topBin = static_cast<double> (bandTop) * block;
}

void SpectralStretch::setLowerHandOver (float floorShare, int spacing, int leadFrames, int tailFrames) noexcept
{
    lowerBand.configure (floorShare, spacing, leadFrames, tailFrames);
    lowerSplitBin = 0.0;
    lowerLeftBefore = 0.0;
}

bool SpectralStretch::splitsBand() const noexcept
{
    return crossover > 0.0f && (band == Band::above || handsOver);
}

bool SpectralStretch::keepsPartial (double outBin) const noexcept
{
    if (! splitsBand())
        return true;
    if (band == Band::below)
        return outBin < (leavesLowerBand() ? lowerSplitBin : splitBin);
    return outBin >= splitBin && (topBin <= 0.0 || outBin < topBin);
}

void SpectralStretch::startLowerBand() noexcept
{
    if (! lowerBand.isEnabled())
        return;
    lowerLeftBefore = leavesLowerBand() ? lowerSplitBin : 0.0;
    lowerSplitBin = lowerBand.startFrame();
}

void SpectralStretch::dropLowerBand() noexcept
{
    lowerBand.drop();
    lowerSplitBin = 0.0;
}

double SpectralStretch::adoptedTurn (const PhasePartner& partner, double inBin, double outBin, std::int64_t analysisEnd) const noexcept
{
    const double outputCentre = static_cast<double> (outputPosition + block / 2 + partner.delay);
    const double inputCentre = static_cast<double> (analysisEnd - block + block / 2 - partner.delay);
    return partner.unit->carriedRotation (inBin / block, outBin / block, outputCentre, inputCentre);
}

double SpectralStretch::carriedRotation (double inputFrequency, double outputFrequency, double outputCentre, double inputCentre) const noexcept
{
    // The rotation is the synthesis phase less the analysis phase at the frame's centre; a
    // partial's synthesis phase goes on at its output frequency, its analysis phase at its input
    // frequency. The frequencies are this unit's own where it has the partial: measured over a
    // longer frame, they carry the rotation further without drifting; and they are the ones its
    // frame moved the partial by, at the frame's centre, from where the rotation carries on.
    const auto bin = std::clamp (static_cast<int> (std::lround (inputFrequency * block)), 0, bins - 1);
    if (const int region = peaks.regionOf (bin); region >= 0)
    {
        const auto peak = static_cast<std::size_t> (peaks.peak (region));
        inputFrequency = centreFrequency[peak] / block;
        outputFrequency = mapFrequency (centreFrequency[peak]) / block;
    }
    return previousRotation[static_cast<std::size_t> (bin)] + twoPi * (outputFrequency * (outputCentre - frameOutputCentre) - inputFrequency * (inputCentre - frameInputCentre));
}

SpectralStretch::UpperPartials SpectralStretch::upperPartials() const noexcept
{
    // The partials the other unit would render must lie apart on the whole: the power-weighted
    // width of their regions. Crowded, too much of the power of those that sound (within 30 dB
    // of the frame's strongest) lies close beside another's: the short frame would hold the
    // neighbour's lobe in the partial's region and move it along, a skirt at the wrong place
    // (three voices raised an octave grew one 10 to 15 dB under each partial); a weak
    // neighbour's lobe is a weak skirt. Where none sounds there, only the window's leakage and
    // the noise of the arithmetic lie above the split, whose peaks come and go from frame to
    // frame: the bands changed hands with them, and a lone sine came out with sidebands 60 dB
    // under it. The other unit has nothing there to render better.
    const double lowest = static_cast<double> (crossover) * block / std::sqrt (2.0);
    float strongest = 0.0f;
    for (int i = 0; i < peaks.count(); ++i)
        strongest = std::max (strongest, power[static_cast<std::size_t> (peaks.peak (i))]);
    const float sounding = strongest * soundingShare;
    const auto sounds = [&] (int i) { return power[static_cast<std::size_t> (peaks.peak (i))] >= sounding; };
    double width = 0.0, total = 0.0, soundingTotal = 0.0, crowded = 0.0;
    int below = -1; // the last sounding peak's bin
    for (int i = 0; i < peaks.count(); ++i)
    {
        const int peak = peaks.peak (i);
        const auto p = static_cast<double> (power[static_cast<std::size_t> (peak)]);
        if (mapFrequency (peak) >= lowest)
        {
            width += p * (peaks.regionEnd (i) - peaks.regionStart (i));
            total += p;
            if (sounds (i))
            {
                soundingTotal += p;
                int above = i + 1;
                while (above < peaks.count() && ! sounds (above))
                    ++above;
                // What a close neighbour's lobe puts in the partial's region, or the partial's in its.
                const auto skirt = [&] (int neighbour)
                {
                    const auto q = static_cast<double> (power[static_cast<std::size_t> (neighbour)]);
                    return std::abs (neighbour - peak) < crowdingSpacing * handOverSpacing ? std::min (p, q) : 0.0;
                };
                crowded += (below >= 0 ? skirt (below) : 0.0) + (above < peaks.count() ? skirt (peaks.peak (above)) : 0.0);
            }
        }
        below = sounds (i) ? peak : below;
    }
    return { soundingTotal > 0.0 && width >= handOverSpacing * total, crowded > crowdedShare * soundingTotal };
}

void SpectralStretch::chooseSplit() noexcept
{
    // The lowest point between two partials, the one nearest the last split so that a partial
    // stays with one unit as it moves.
    const double nominal = static_cast<double> (crossover) * block;
    const double reference = splitBin > 0.0 ? splitBin : nominal;
    double nearest = std::numeric_limits<double>::infinity();
    for (int i = 1; i < peaks.count(); ++i)
    {
        const double gap = mapFrequency (peaks.regionStart (i));
        const double distance = std::abs (std::log (gap / reference));
        if (gap >= nominal / std::sqrt (2.0) && gap <= nominal * std::sqrt (2.0) && distance < nearest)
        {
            nearest = distance;
            splitBin = gap;
        }
    }
}

void SpectralStretch::reset() noexcept
{
    std::fill (inputHistory.begin(), inputHistory.end(), 0.0f);
    std::fill (outputSum.begin(), outputSum.end(), 0.0f);
    std::fill (missingCover.begin(), missingCover.end(), 0.0f);
    std::fill (upperCover.begin(), upperCover.end(), 0.0f);
    std::fill (lowerCover.begin(), lowerCover.end(), 0.0f);
    lowerBand.reset();
    lowerSplitBin = 0.0;
    lowerLeftBefore = 0.0;
    restedSamples = block; // an empty ring: nothing left to sound
    gatheredFrom = bins;
    gatheredTo = 0;
    spectraHeld = true; // cleared whatever they hold, even after a new shape
    synthesisHeld = true;
    forgetSpectralHistory();
    random.seed (seed);
    inputPosition = 0;
    outputPosition = 0;
    lastCarriedAttack = noAttack;
    handsOver = false;
    handedOver = false;
    handOverWanted = false;
    crowdedFrames = 0;
    splitBin = static_cast<double> (crossover) * block;
    previousAnalysisEnd = 0;
    previousExactEnd = 0.0;
    haveSpeedRead = false;
    homingFramesLeft = 0;
    untilNextFrame = 0;
}

void SpectralStretch::forgetSpectralHistory() noexcept
{
    // A resting unit, or one reading at speed, forgets every frame: what is already cleared is
    // not cleared again.
    if (spectraHeld)
    {
        previousSpectra.clear();
        std::fill (previousPower.begin(), previousPower.end(), 0.0f);
        std::fill (previousRotation.begin(), previousRotation.end(), 0.0f);
        std::fill (previousFrequency.begin(), previousFrequency.end(), -1.0f);
        std::fill (previousFrequencySlope.begin(), previousFrequencySlope.end(), 0.0f);
        spectraHeld = false;
    }
    if (synthesisHeld)
    {
        std::fill (previousSynthesised.begin(), previousSynthesised.end(), 0.0f);
        synthesisHeld = false;
    }
    coherence = 1.0f;
    previousPeakCount = 0;
    haveHistory = false;
    turnedAway = false;
    previousWasOnset = false;
}

void SpectralStretch::process (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples,
                               float* upperShares, float* lowerShares) noexcept
{
    const double inputPerOutput = outputSamples > 0 ? static_cast<double> (std::max (inputSamples, 0)) / outputSamples : 0.0;
    process (inputs, inputSamples, outputs, outputSamples, upperShares, lowerShares, { inputPerOutput, 0.0 });
}

void SpectralStretch::process (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples,
                               float* upperShares, float* lowerShares, CallMapping mapping) noexcept
{
    if (channelCount == 0)
        return;
    inputSamples = std::max (inputSamples, 0);
    outputSamples = std::max (outputSamples, 0);

    const bool silent = isSilentAtRest();
    for (int done = 0; done < outputSamples;)
    {
        if (untilNextFrame == 0)
        {
            // Input position this output sample maps to; the analysis window ends there. Halves
            // round up, so that a piece of a call, its start given, rounds as the whole call did.
            const double exactOffset = mapping.startOffset + done * mapping.inputPerOutput;
            const auto offset = static_cast<std::int64_t> (std::floor (exactOffset + 0.5));
            analyseAndSynthesise (inputs, inputPosition + std::clamp<std::int64_t> (offset, 0, inputSamples), exactOffset - static_cast<double> (offset));
            untilNextFrame = interval;
        }
        const int count = std::min (untilNextFrame, outputSamples - done);
        if (silent)
            skipSilence (outputs, { upperShares, lowerShares }, done, count);
        else
            emit (outputs, { upperShares, lowerShares }, done, count);
        done += count;
        untilNextFrame -= count;
    }
    restedSamples = resting ? std::min (restedSamples + outputSamples, block) : 0;

    storeInputHistory (inputs, inputSamples);
    inputPosition += inputSamples;
}

void SpectralStretch::skipSilence (float* const* outputs, Shares shares, int offset, int count) noexcept
{
    // The overlap-add ring holds nothing but zeros: leave it as it is.
    if (outputs != nullptr)
        for (int c = 0; c < channelCount; ++c)
            std::fill_n (outputs[c] + offset, count, 0.0f);
    for (float* share : { shares.upper, shares.lower })
        if (share != nullptr)
            std::fill_n (share + offset, count, 0.0f);
    outputPosition += count;
}

void SpectralStretch::emit (float* const* outputs, Shares shares, int offset, int count) noexcept
{
    // Where gates left part of the overlap-add out, the frames that sound are raised to make up
    // for it, and so is the share of them that left the upper band out. The ring's slots for
    // these samples are at most two runs, each a plain loop.
    const auto raised = [] (float x, float missing)
    {
        const float cover = 1.0f - missing;
        return cover < 1.0f ? x / std::max (cover, minimumCover) : x;
    };
    const auto start = static_cast<int> (outputPosition % block);
    const int firstRun = std::min (count, block - start);
    const auto emitRun = [&] (int from, int length, int slot)
    {
        const float* missing = missingCover.data() + slot;
        const auto emitShare = [&] (float* share, const std::vector<float>& cover)
        {
            if (share != nullptr)
                for (int i = 0; i < length; ++i)
                    share[offset + from + i] = raised (cover[static_cast<std::size_t> (slot + i)], missing[i]);
        };
        emitShare (shares.upper, upperCover);
        emitShare (shares.lower, lowerCover);
        for (int c = 0; c < channelCount; ++c)
        {
            float* sum = outputSum.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block) + slot;
            float* out = outputs[c] + offset + from;
            for (int i = 0; i < length; ++i)
            {
                out[i] = raised (sum[i], missing[i]);
                sum[i] = 0.0f;
            }
        }
        std::fill_n (missingCover.begin() + slot, length, 0.0f);
        std::fill_n (upperCover.begin() + slot, length, 0.0f);
        std::fill_n (lowerCover.begin() + slot, length, 0.0f);
    };
    emitRun (0, firstRun, start);
    emitRun (firstRun, count - firstRun, 0);
    outputPosition += count;
}

void SpectralStretch::storeInputHistory (const float* const* inputs, int inputSamples) noexcept
{
    // In runs up to the ring's end; a sample that is not finite is kept as silence.
    const int first = std::max (0, inputSamples - block);
    for (int c = 0; c < channelCount; ++c)
    {
        float* history = inputHistory.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block);
        auto slot = static_cast<int> ((inputPosition + first) % block);
        for (int i = first; i < inputSamples;)
        {
            const int run = std::min (inputSamples - i, block - slot);
            copyFinite (inputs[c] + i, history + slot, run);
            i += run;
            slot = 0;
        }
    }
}

bool SpectralStretch::gatherWindowedFrames (const float* const* inputs, std::int64_t analysisEnd, int analysisHop) noexcept
{
    const std::int64_t start = analysisEnd - block;
    const int half = block / 2;
    // Samples before this call come from the history, which holds zeros before the first input.
    const auto fromHistory = static_cast<int> (std::clamp<std::int64_t> (inputPosition - start, 0, block));
    const auto historySlot = static_cast<int> (((start % block) + block) % block);
    // Counted rather than the loudest sample found: a count vectorises, where a running maximum
    // waits on itself from sample to sample.
    int soundingSamples = 0;

    for (int c = 0; c < channelCount; ++c)
    {
        const float* history = inputHistory.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block);
        const float* input = inputs[c] + (start + fromHistory - inputPosition);
        float* raw = rawFrames.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block);
        // The history is a ring, so its part of the frame is at most two runs.
        const int firstRun = std::min (fromHistory, block - historySlot);
        std::copy_n (history + historySlot, firstRun, raw);
        std::copy_n (history, fromHistory - firstRun, raw + firstRun);
        for (int n = fromHistory; n < block; ++n)
        {
            const float x = input[n - fromHistory];
            raw[n] = std::isfinite (x) ? x : 0.0f;
        }
        for (int n = 0; n < block; ++n)
            soundingSamples += isSilent (std::abs (raw[n])) ? 0 : 1;
    }

    planAttack (start, analysisHop);
    // A frame read at speed is made from the raw samples; nothing analyses it.
    if (readAtSpeed)
        return soundingSamples > 0;
    const bool gated = isGated();
    if (gated)
        for (int n = 0; n < block; ++n)
            gateGains[static_cast<std::size_t> (n)] = gateGain (n);
    for (int c = 0; c < channelCount; ++c)
    {
        const float* raw = rawFrames.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block);
        float* out = frames.data() + static_cast<std::size_t> (c) * frameStride;
        // The window's centre goes to index 0, so phases refer to the frame's centre: the second
        // half of the frame comes first.
        const auto window = [&] (int from, int to, float* target)
        {
            if (gated)
                for (int n = from; n < to; ++n)
                    target[n - from] = raw[n] * analysisWindow[static_cast<std::size_t> (n)] * gateGains[static_cast<std::size_t> (n)];
            else
                for (int n = from; n < to; ++n)
                    target[n - from] = raw[n] * analysisWindow[static_cast<std::size_t> (n)];
        };
        window (half, block, out);
        window (0, half, out + (block - half));
    }
    return soundingSamples > 0;
}

void SpectralStretch::planAttack (std::int64_t frameStart, int analysisHop) noexcept
{
    // Each frame would put an attack where it lies in the frame, not where the stretch puts it:
    // across the overlapping frames that smears it over up to half a block. So one frame, the
    // first with the attack near enough its centre, carries it, moved to its stretched place;
    // frames before leave out everything from the attack on, frames after its first moments.
    gateStart = block;
    gateEnd = 0;
    attackShift = 0.0;
    attackOffset = 0.0;
    carriesAttack = false;
    // Unstretched, an attack still needs carrying when the pitch rises: its regions, moved by
    // different numbers of bins, would otherwise not meet at one instant and its highs would
    // smear. Lowered, the same carrying leaves the broadband spread of a hit too high, so there
    // the hit is left as the frames find it.
    const bool unstretched = analysisHop == interval;
    if (analysisHop <= 0 || (unstretched && multiplier <= 1.0f) || readAtSpeed)
        return;

    measureAttackEnergy();
    const int half = block / 2;
    const double stretch = static_cast<double> (interval) / analysisHop;
    // A hit can rise in steps (channels starting a few samples apart, a second sound on top):
    // were such a step carried by the next frame as an attack of its own, that frame would carry
    // the first one again at another delay, and the two copies would comb-filter the hit.
    const auto alreadyCarried = std::clamp<std::int64_t> (lastCarriedAttack + attackHold - frameStart, 0, block);
    if (const int ahead = findAttack (static_cast<int> (alreadyCarried)); ahead < block)
    {
        if (ahead > half + analysisHop / 2)
        {
            gateStart = ahead;
            return;
        }
        lastCarriedAttack = frameStart + ahead;
        // One found only well after its time (the stretch has just begun) is left as it was.
        if (ahead >= half - block / 4)
        {
            carriesAttack = true;
            attackShift = (stretch - 1.0) * (ahead - half);
            attackOffset = ahead - half;
            return;
        }
    }
    if (const auto behind = lastCarriedAttack - frameStart; behind >= 0 && behind < block)
    {
        // When compressing, a frame puts what follows an attack earlier than the attack's
        // stretched place; all of that is left out too.
        const double early = (1.0 - stretch) * static_cast<double> (half - behind);
        gateEnd = static_cast<int> (behind) + attackHold + static_cast<int> (std::max (0.0, early));
    }
}

void SpectralStretch::recordUpperCover (std::int64_t analysisEnd) noexcept
{
    // A frame before the input holds nothing, whichever way it is made; left out, the output is
    // the reads' alone from the start of a stream read at speed.
    if (readAtSpeed || analysisEnd <= 0 || ! splitsBand())
        return;
    // A gated frame's share is what its gates leave of it.
    const bool gated = isGated();
    const bool lower = leavesLowerBand();
    const auto start = static_cast<int> (outputPosition % block);
    for (int n = 0; n < block; ++n)
    {
        const auto slot = static_cast<std::size_t> ((start + n) % block);
        const float share = static_cast<float> (frameWeight[static_cast<std::size_t> (n)]) * (gated ? gateGains[static_cast<std::size_t> (n)] : 1.0f);
        upperCover[slot] += share;
        lowerCover[slot] += lower ? share : 0.0f;
    }
}

void SpectralStretch::recordMissingCover() noexcept
{
    // Recorded before the frame is known to sound: a frame whose gates leave nothing of it (an
    // attack out of silence) still leaves its share of the overlap-add to the frame that carries
    // the attack, which would otherwise come out at its own window's level only.
    if (! isGated())
        return;
    const auto start = static_cast<int> (outputPosition % block);
    for (int n = 0; n < block; ++n)
        missingCover[static_cast<std::size_t> ((start + n) % block)] += static_cast<float> (frameWeight[static_cast<std::size_t> (n)]) * (1.0f - gateGains[static_cast<std::size_t> (n)]);
}

bool SpectralStretch::isGated() const noexcept
{
    return gateStart < block || gateEnd > 0;
}

float SpectralStretch::gateGain (int n) const noexcept
{
    // Raised-cosine ramp by the distance inside a gate's fade: 0 at the gate, 1 from attackFade on.
    const auto ramp = [] (int distance)
    {
        return distance >= attackFade ? 1.0f : 0.5f - 0.5f * std::cos (static_cast<float> (twoPi * 0.5) * static_cast<float> (std::max (distance, 0)) / attackFade);
    };
    float gain = 1.0f;
    if (gateStart < block)
        gain *= ramp (gateStart - n);
    if (gateEnd > 0)
        gain *= ramp (n - gateEnd + attackFade);
    return gain;
}

void SpectralStretch::measureAttackEnergy() noexcept
{
    const int blocks = block / attackBlock;
    const int measured = blocks * attackBlock;
    // Each block's sum is added up in order, but the blocks side by side: one running sum waits
    // for every addition before it, where the blocks' sums wait only for their own (the sums are
    // the same to the bit). This runs over the whole frame, every frame.
    const auto sumByBlock = [blocks] (float* sums, auto valueAt)
    {
        constexpr int side = 8;
        int b = 0;
        for (; b + side <= blocks; b += side)
        {
            std::array<float, side> lanes {};
            for (int n = 0; n < attackBlock; ++n)
#pragma GCC unroll 8
                for (int j = 0; j < side; ++j)
                    lanes[static_cast<std::size_t> (j)] += valueAt ((b + j) * attackBlock + n);
            std::copy (lanes.begin(), lanes.end(), sums + b);
        }
        for (; b < blocks; ++b)
        {
            float sum = 0.0f;
            for (int n = 0; n < attackBlock; ++n)
                sum += valueAt (b * attackBlock + n);
            sums[b] = sum;
        }
    };
    // Sample-to-sample difference energy of all channels together, once for every use below,
    // and the signal's own energy by block, which tells a new sound from a tone going on.
    std::fill (differenceEnergy.begin(), differenceEnergy.end(), 0.0f);
    std::fill (signalEnergy.begin(), signalEnergy.end(), 0.0f);
    for (int c = 0; c < channelCount; ++c)
    {
        const float* raw = rawFrames.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block);
        for (int n = 1; n < measured; ++n)
        {
            const float d = raw[n] - raw[n - 1];
            differenceEnergy[static_cast<std::size_t> (n)] += d * d;
        }
        sumByBlock (channelEnergy.data(), [raw] (int n) { return raw[n] * raw[n]; });
        for (int b = 0; b < blocks; ++b)
            signalEnergy[static_cast<std::size_t> (b)] += channelEnergy[static_cast<std::size_t> (b)];
    }

    // The first sample has no difference and holds zero, which adds nothing.
    sumByBlock (attackEnergy.data(), [this] (int n) { return differenceEnergy[static_cast<std::size_t> (n)]; });
    strongestAttackEnergy = 0.0f;
    for (int b = 0; b < blocks; ++b)
        strongestAttackEnergy = std::max (strongestAttackEnergy, attackEnergy[static_cast<std::size_t> (b)]);
}

int SpectralStretch::findAttack (int from) const noexcept
{
    const int blocks = block / attackBlock;
    // An attack needs a whole interval before it within the frame to be told from a pulse of a
    // low tone (see repeatsEarlierPulse). Those in the first interval, more than a quarter frame
    // before the centre, would not be carried anyway.
    for (int b = std::max (pulseLookBack (interval), (from + attackBlock - 1) / attackBlock); b < blocks; ++b)
    {
        float before = 0.0f;
        for (int k = b - attackLookBack; k < b; ++k)
            before += attackEnergy[static_cast<std::size_t> (k)];
        const float e = attackEnergy[static_cast<std::size_t> (b)];
        if (e > attackStrength * strongestAttackEnergy && e * attackLookBack > attackRise * before && isAbrupt (b) && ! repeatsEarlierPulse (b))
            return onsetWithin (b, before);
    }
    return block;
}

bool SpectralStretch::repeatsEarlierPulse (int attackIndex) const noexcept
{
    // The look-back above is shorter than the period of a low note (11.6 ms at 44.1 kHz, a pitch
    // period of 86 Hz). A bright low tone (a sawtooth-like bass or cello) puts one sharp pulse of
    // difference energy in every period; each would read as a hit and be carried as one, and at
    // a slower speed nearly every frame then delays its tone against the frames around it. A
    // hit stands out from the interval before it (30 ms, the period of 33 Hz); a pulse as strong
    // as one already there is the tone going on.
    const int span = pulseLookBack (interval);
    float earlier = 0.0f;
    for (int b = attackIndex - span; b < attackIndex; ++b)
        earlier = std::max (earlier, attackEnergy[static_cast<std::size_t> (b)]);
    const float pulse = attackEnergy[static_cast<std::size_t> (attackIndex)];
    if (earlier >= repeatedPulseShare * pulse)
        return true;

    // A low note also swells in over its first periods (a plucked or bowed bass), each pulse
    // several times the last. Carried as hits, a note's second and third periods were delayed
    // against the frames around them and partly cancelled there: a bass line stretched to twice
    // its length lost a quarter of a decibel. Such an earlier pulse stands out from the blocks
    // just before this one, as a period's pulse does from the trough after it, and the note
    // brings little new energy from one period to the next, where a hit brings a sound of its own.
    const auto meanOf = [] (const std::vector<float>& energy, int from, int to)
    {
        return std::accumulate (energy.begin() + from, energy.begin() + to, 0.0f) / static_cast<float> (std::max (to - from, 1));
    };
    const int blocks = block / attackBlock;
    return earlier >= swellingPulseShare * pulse
           && earlier >= pulseContrast * meanOf (attackEnergy, attackIndex - attackLookBack, attackIndex)
           && meanOf (signalEnergy, attackIndex, std::min (attackIndex + span, blocks)) < newSoundRise * meanOf (signalEnergy, attackIndex - span, attackIndex);
}

bool SpectralStretch::isAbrupt (int attackIndex) const noexcept
{
    const int blocks = block / attackBlock;
    const auto energy = [&] (int b) { return b < blocks ? attackEnergy[static_cast<std::size_t> (b)] : 0.0f; };
    float later = 0.0f;
    for (int b = attackIndex + 2; b < attackIndex + 2 + attackPeakBlocks; ++b)
        later = std::max (later, energy (b));
    return std::max (energy (attackIndex), energy (attackIndex + 1)) >= attackPeakShare * later;
}

int SpectralStretch::onsetWithin (int attackIndex, float before) const noexcept
{
    // Taken at the start of its detection block, an attack would land up to (stretch - 1) blocks
    // before its stretched place, into the end of the sound before it. Its first sample is the
    // first whose difference rises as far above the blocks before as the block does, and is not
    // lost in the block's own level.
    const float threshold = std::max (attackRise * before / (attackLookBack * attackBlock),
                                      onsetShareOfBlock * attackEnergy[static_cast<std::size_t> (attackIndex)] / attackBlock);
    for (int n = std::max (1, attackIndex * attackBlock); n < (attackIndex + 1) * attackBlock; ++n)
        if (differenceEnergy[static_cast<std::size_t> (n)] > threshold)
            return n;
    return attackIndex * attackBlock;
}

void SpectralStretch::analyseAndSynthesise (const float* const* inputs, std::int64_t analysisEnd, double endFraction) noexcept
{
    const auto analysisHop = static_cast<int> (std::min<std::int64_t> (analysisEnd - previousAnalysisEnd, block));
    previousAnalysisEnd = analysisEnd;
    const double exactEnd = static_cast<double> (analysisEnd) + endFraction;
    const double exactHop = exactEnd - previousExactEnd;
    previousExactEnd = exactEnd;
    startLowerBand();
    if (resting)
    {
        forgetSpectralHistory();
        return;
    }
    const bool followsSpeed = speedReads != SpeedReads::ignored && multiplier <= 1.0f
                              && std::abs (exactHop / (interval * static_cast<double> (multiplier)) - 1.0) < speedTolerance;
    const bool readsAtSpeed = speedReads == SpeedReads::read;
    // Vocoder frames before may have left partials turned from their analysis phases, which the
    // input read at speed has: the two would meet out of phase in the frames' crossfade, and the
    // sound dip. So the vocoder goes on, turning them home a little every frame, for a while.
    const bool steeringHome = followsSpeed && haveHistory && turnedAway && (homingFramesLeft > 0 || ! readsAtSpeed);
    homingFramesLeft = followsSpeed ? homingFramesLeft - (steeringHome ? 1 : 0) : homingFrames;
    readAtSpeed = followsSpeed && ! steeringHome && readsAtSpeed;
    haveSpeedRead = haveSpeedRead && readAtSpeed;
    // A unit that does not read makes the frame a read would with its analysis phases.
    const bool asIfRead = followsSpeed && ! steeringHome && ! readsAtSpeed;
    // Reads, and the frames turning home before them, keep the lower band and turn away from the
    // phases the unit rendering it has followed: it takes the band over afresh next time.
    if (readAtSpeed || steeringHome)
        dropLowerBand();
    // Rendering a band the long unit hands over, the unit takes that unit's phases afresh every
    // frame until its frames leave the band to it, and again as they take it back: their frames
    // crossfade in phase, and only in between does it follow the partials on its own.
    if (phaseSource.unit != nullptr && ! phaseSource.unit->leavesBandTo (followedBand))
        forgetSpectralHistory();

    const bool sounding = gatherWindowedFrames (inputs, analysisEnd, analysisHop);
    recordMissingCover();
    if (! sounding || asIfRead)
        forgetSpectralHistory();
    if (! sounding)
    {
        // Silence keeps the last frame's split, which the frames around an onset then share.
        recordUpperCover (analysisEnd);
        return;
    }
    if (readAtSpeed)
    {
        // Slowed down with the pitch following the speed, the output is simply the input played
        // at that speed: every frame reads it so, from where the input read places it, and the
        // frames overlap-add to the input resampled. Nothing spectral is needed; a frame that
        // moves partials again after this one takes its analysis phases as they are, which is
        // where these frames leave every partial.
        readOnAtSpeed (analysisEnd, endFraction);
        forgetSpectralHistory();
        handOverWanted = false;
        if (! addReadAtSpeed())
            std::fill (outputSum.begin(), outputSum.end(), 0.0f);
        return;
    }

    for (int c = 0; c < channelCount; ++c)
        fft.forward (frames.data() + static_cast<std::size_t> (c) * frameStride, spectrum (spectra, c));

    std::fill (power.begin(), power.end(), 0.0f);
    for (int c = 0; c < channelCount; ++c)
    {
        const auto* bin = spectrum (spectra, c);
        for (int k = 0; k < bins; ++k)
            power[static_cast<std::size_t> (k)] += std::norm (bin[k]);
    }

    if (peaks.find (power.data()) == 0)
    {
        recordUpperCover (analysisEnd);
        forgetSpectralHistory();
        return;
    }
    if (crossover > 0.0f && band == Band::below)
    {
        // Crowded partials keep the band once they have crowded for a few frames in a row: a
        // vibrato's upper partials, smeared in the long frame, split in two for a frame or two
        // at its swiftest, and a violin's level moved as the band changed hands with them.
        const auto upper = upperPartials();
        crowdedFrames = upper.crowded ? std::min (crowdedFrames + 1, crowdedFramesToKeep) : 0;
        handOverWanted = upper.apart && crowdedFrames < crowdedFramesToKeep;
        handedOver = handsOver;
        handsOver = handOverWanted && handOverAllowed;
        if (handsOver)
            chooseSplit();
        if (lowerBand.isEnabled())
            lowerBand.plan (peaks, power, frequencyMap(), static_cast<double> (crossover) * block, handOverWanted);
    }
    recordUpperCover (analysisEnd);
    followPeaks();
    if (haveHistory && analysisHop > 0)
        estimateFrequencies (analysisHop);
    else if (! haveHistory)
        for (int i = 0; i < peaks.count(); ++i)
            frequency[static_cast<std::size_t> (peaks.peak (i))] = static_cast<float> (peakPosition (peaks.peak (i)));

    // Output frames per input frame; a frozen input (no hop) counts as endless stretch.
    const float stretch = analysisHop > 0 ? static_cast<float> (interval) / static_cast<float> (analysisHop) : randomiseFullStretch;
    const float randomAmount = std::clamp ((stretch - randomiseFromStretch) / (randomiseFullStretch - randomiseFromStretch), 0.0f, 1.0f);
    const float rise = std::pow (onsetRisePerInterval, 1.0f / std::max (stretch, 1.0e-3f));
    const bool onset = carriesAttack || (haveHistory && ! previousWasOnset && isOnset (rise));
    previousWasOnset = onset;

    // Partials the other units rendered in the last frame come back at their phases.
    const bool takesLowerBandBack = lowerLeftBefore > 0.0 && ! leavesLowerBand() && lowerBandUnit.unit != nullptr && lowerBandUnit.unit->haveHistory;
    const bool takesUpperBandBack = handedOver && ! handsOver && upperBandUnit.unit != nullptr && upperBandUnit.unit->haveHistory;
    shifted.clear();
    turningCount = 0; // the frame's own queue (see advanceBins)
    bool turned = false;
    float shapeCorrelation = 0.0f, shapePower = 0.0f;
    const double hopOut = interval;
    const double hopIn = analysisHop;
    // Unstretched, a carried hit is not delayed (see the lobe constants).
    const bool narrowLobe = multiplier < 1.0f || analysisHop == interval || ! (onset || isGated());
    const int lobeReach = narrowLobe ? narrowLobeHalfWidth : lobeHalfWidth;
    const float broadShare = onset || isGated() ? attackBroadRegionShare : broadRegionShare;
    // Frames left as analysed overlap coherently by construction and need no lobes parted; nor
    // do frames whose partials start afresh.
    const bool changed = analysisHop != interval || multiplier != 1.0f;
    const bool lobesParted = changed && haveHistory && ! onset && ! carriesAttack
                             && neighbourLobes.separate (peaks, power.data(), frequency.data(), spectra);
    auto* const ownBins = lobesParted ? &neighbourLobes.own() : nullptr;
    for (int i = 0; i < peaks.count(); ++i)
    {
        const int peak = peaks.peak (i);
        const auto p = static_cast<std::size_t> (peak);
        const double inBin = frequency[p];
        const double outBin = mapFrequency (inBin);
        const bool randomised = randomAmount > 0.0f && ! isTonal (peak);

        // The rotation carries on from the peak this one came from (see followPeaks), which
        // follows a partial as it glides across bins. A frame carrying an attack delays
        // what the attack brought; a partial that sounded before it and did not rise goes on in
        // phase with the frames around, or its delayed copy would cancel against theirs.
        const bool rising = ! haveHistory || power[p] > rise * previousPower[p];
        const bool carried = carriesAttack && rising;
        double turn = carried ? attackTurn (inBin, outBin) : 0.0;
        if (haveHistory && ! carried && ! (onset && rising))
        {
            turn = previousRotation[static_cast<std::size_t> (peakSources[static_cast<std::size_t> (i)])] + wrapPhase (twoPi * (outBin * hopOut - inBin * hopIn) / block);
            if (randomised && ! steeringHome)
                turn += randomAmount * randomPhase();
        }
        else if (! haveHistory && ! carried && phaseSource.unit != nullptr && phaseSource.unit->haveHistory)
            turn = adoptedTurn (phaseSource, inBin, outBin, analysisEnd);
        const bool goesOnInPhase = haveHistory && ! carried && ! (onset && rising);
        if (takesLowerBandBack && goesOnInPhase && outBin >= lowerLeftBefore && outBin < splitBin)
            turn = adoptedTurn (lowerBandUnit, inBin, outBin, analysisEnd);
        if (takesUpperBandBack && goesOnInPhase && outBin >= splitBin)
            turn = adoptedTurn (upperBandUnit, inBin, outBin, analysisEnd);
        if (steeringHome)
            turn = wrapPhase (turn) - std::clamp (wrapPhase (turn), -homingStep, homingStep);
        const auto angle = static_cast<float> (wrapPhase (turn));
        turned = turned || angle != 0.0f;

        const int begin = peaks.regionStart (i);
        const int end = peaks.regionEnd (i);
        std::fill (rotation.begin() + begin, rotation.begin() + end, angle);

        // The region moves by whole bins plus a fraction; see prepareFractionTaps. A partial
        // carried on keeps its whole-bin move while the fraction allows.
        const double movedFrom = frequencyAtCentre (i, analysisHop, haveHistory && ! carried && ! (onset && rising));
        const double move = mapFrequency (movedFrom) - movedFrom;
        const int before = previousBinShift[static_cast<std::size_t> (peakSources[static_cast<std::size_t> (i)])];
        const bool keepsMove = haveHistory && ! carried && ! (onset && rising) && std::abs (move - before) <= maxFraction;
        const auto shift = keepsMove ? before : roundedHalfAway (move);
        std::fill (binShift.begin() + begin, binShift.begin() + end, shift);
        if (! keepsPartial (outBin))
            continue;
        const auto fraction = static_cast<float> (move - shift);
        const float position = (fraction + static_cast<float> (maxFraction)) * static_cast<float> (fractionStepsPerBin);
        const auto step = std::min (static_cast<std::size_t> (std::max (position, 0.0f)), static_cast<std::size_t> (fractionSteps - 1));
        const float along = std::clamp (position - static_cast<float> (step), 0.0f, 1.0f);
        const auto tap = [&] (std::size_t j) { return fractionTaps[3 * step + j] + along * (fractionTaps[3 * step + 3 + j] - fractionTaps[3 * step + j]); };
        shapeCorrelation += power[p] * (fractionCorrelation[step] + along * (fractionCorrelation[step + 1] - fractionCorrelation[step]));
        shapePower += power[p];
        const auto rotor = unitPhasor (angle);
        const int lobeFrom = std::max (begin, peak - lobeReach);
        const int lobeTo = std::min (end, peak + lobeReach + 1);
        const bool broad = (begin < lobeFrom || lobeTo < end) && isBroad (begin, lobeFrom, lobeTo, end, broadShare);
        const int wholeFrom = broad ? lobeFrom : begin;
        const int wholeTo = broad ? lobeTo : end;
        const RegionMove whole { std::max (wholeFrom, -shift), std::min (wholeTo, bins - shift), shift, fraction != 0.0f, { tap (0), tap (1), tap (2) },
                                 carried ? Turn::delayingAttack : Turn::byRegion, false, ownBins };
        moveRegion (whole, rotor);
        if (lobesParted)
        {
            // The peak's lobe in its neighbours' bins goes with it.
            const auto moveLent = [&] (int from, int to)
            {
                auto lentMove = whole;
                lentMove.from = std::max (from, -shift);
                lentMove.to = std::min (to, bins - shift);
                lentMove.source = &neighbourLobes.lent();
                if (lentMove.from < lentMove.to)
                    moveRegion (lentMove, rotor);
            };
            moveLent (begin - neighbourLobes.lentBelow (i), begin);
            moveLent (end, end + neighbourLobes.lentAbove (i));
        }
        // Bins moved by their own frequency each carry their own phase on, as a plain vocoder
        // would; turned with their peak, they met the next frame at a quarter turn per bin moved
        // apart from it.
        const bool goesOn = haveHistory && ! carried && ! (onset && rising) && ! steeringHome;
        const float randomising = randomised ? randomAmount : 0.0f;
        const auto moveByOwnFrequency = [&] (int from, int to)
        {
            if (goesOn)
                advanceBins (from, to, analysisHop, randomising);
            else
                moveRegion ({ from, to, 0, false, {}, carried ? Turn::delayingAttack : Turn::byRegion, true, ownBins }, rotor);
        };
        if (begin < wholeFrom)
            moveByOwnFrequency (begin, wholeFrom);
        if (wholeTo < end)
            moveByOwnFrequency (wholeTo, end);
    }

    moveTurningBins (ownBins != nullptr ? *ownBins : spectra);
    addGatheredBins();
    for (int c = 0; c < channelCount; ++c)
        synthesise (c);
    // Unstretched, a frame is gated only around an attack carried with the pitch raised. A frame
    // after it leaves out the attack's first moments, where the frame carrying the attack is
    // raised by the share left out (see emit); its moved partials no longer keep the gate's shape
    // but spread back into it, and raised with the carrying frame, what spread there came out as
    // a burst after a tone starting out of silence. So it sounds nothing there. Elsewhere its
    // spread stays: cut wherever the gates left a frame less than whole, before the attack too,
    // drums raised an octave lost their colour's balance as well.
    if (isGated() && analysisHop == interval)
    {
        const int cutTo = std::min (gateEnd, block);
        const int cutFrom = std::clamp (gateEnd - attackHold - attackFade, 0, cutTo);
        for (int c = 0; c < channelCount; ++c)
        {
            float* out = synthesised.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block);
            std::fill (out + cutFrom, out + cutTo, 0.0f);
        }
    }

    // Frames left as analysed overlap coherently by construction; only changed ones are measured.
    const bool reshaped = carriesAttack || isGated();
    const float gain = changed && haveHistory && ! onset && ! reshaped ? coherenceGain (shapePower > 0.0f ? shapeCorrelation / shapePower : 1.0f, handsOver == handedOver) : 1.0f;
    if (! addToOutput (gain))
    {
        // One bad frame must not poison the phases and the overlap for good.
        std::fill (outputSum.begin(), outputSum.end(), 0.0f);
        std::fill (missingCover.begin(), missingCover.end(), 0.0f);
        forgetSpectralHistory();
        return;
    }

    turnedAway = turned;
    std::swap (power, previousPower);
    std::swap (rotation, previousRotation);
    std::swap (binShift, previousBinShift);
    rememberMotion (haveHistory && analysisHop > 0, analysisHop);
    rememberPeaks();
    spectra.swap (previousSpectra); // the next analysis overwrites what spectra then holds
    spectraHeld = true;
    frameOutputCentre = static_cast<double> (outputPosition + block / 2);
    frameInputCentre = static_cast<double> (analysisEnd - block + block / 2);
    haveHistory = true;
}

void SpectralStretch::moveRegion (const RegionMove& move, std::complex<float> rotor) noexcept
{
    const auto moveBy = [&] (auto rotorAt)
    {
        for (int c = 0; c < channelCount; ++c)
        {
            const auto* in = spectrum (move.source != nullptr ? *move.source : spectra, c);
            auto* out = spectrum (shifted, c);
            if (move.byOwnFrequency)
            {
                // Turned with their region, these bins keep the frame's shape (see
                // prepareCoherenceGains).
                moveToOwnTargets (c, in, move.to - move.from, [&move] (int i) { return move.from + i; }, [&] (int i) { return rotorAt (move.from + i); }, 1.0f);
                continue;
            }
            if (! move.spread)
            {
                for (int k = move.from; k < move.to; ++k)
                    out[k + move.shift] += turnedBy (in[k], rotorAt (k));
                continue;
            }
            const auto [below, centre, above] = move.taps;
            for (int k = move.from; k < move.to; ++k)
            {
                const auto moved = turnedBy (in[k], rotorAt (k));
                const int target = k + move.shift;
                out[target] += centre * moved;
                if (target > 0)
                    out[target - 1] += below * moved;
                if (target + 1 < bins)
                    out[target + 1] += above * moved;
            }
        }
    };

    if (move.turn == Turn::byRegion)
    {
        moveBy ([rotor] (int) { return rotor; });
        return;
    }
    // An attack is moved by a delay that is exact in every bin, not only at the peak; the bins'
    // rotors serve all channels.
    for (int k = move.from; k < move.to; ++k)
        binRotors[static_cast<std::size_t> (k)] = std::polar (1.0f, static_cast<float> (wrapPhase (attackTurn (k, move.byOwnFrequency ? ownTarget (k) : k + move.shift))));
    moveBy ([this] (int k) { return binRotors[static_cast<std::size_t> (k)]; });
}

template <typename BinAt, typename RotorAt>
void SpectralStretch::moveToOwnTargets (int channel, const std::complex<float>* in, int count, BinAt binAt, RotorAt rotorAt, float gain) noexcept
{
    if (count <= 0)
        return;
    const auto offset = static_cast<std::size_t> (channel) * stride;
    if (multiplier < 1.0f)
    {
        // Gathered bins keep the power they gathered (see addGatheredBins) and take no gain:
        // given the spread's gain as well, synthesised drums lowered an octave came out 0.63 dB
        // from their colour rather than 0.35.
        auto* sum = gathered.data() + offset;
        float* powers = gatheredPower.data() + offset;
        for (int i = 0; i < count; ++i)
        {
            const int k = binAt (i);
            const int target = ownTarget (k);
            sum[target] += turnedBy (in[k], rotorAt (i));
            powers[target] += std::norm (in[k]);
        }
        // The bins come in rising order, and so do their targets.
        gatheredFrom = std::min (gatheredFrom, ownTarget (binAt (0)));
        gatheredTo = std::max (gatheredTo, ownTarget (binAt (count - 1)) + 1);
        return;
    }
    auto* out = shifted.data() + offset;
    for (int i = 0; i < count; ++i)
    {
        const int k = binAt (i);
        if (const int target = ownTarget (k); target < bins)
            out[target] += gain * turnedBy (in[k], rotorAt (i));
    }
}

void SpectralStretch::advanceBins (int from, int to, int analysisHop, float randomising) noexcept
{
    // A bin turns by its output frequency over the interval less its input frequency over the
    // hop, in turns of which only the fraction counts. This runs for every bin that turns on its
    // own, so it divides by nothing and calls no library: the angles first, then the random
    // turns where there are any, then the rotors.
    // What the loops read is held in locals: the angles' stores could alias the members.
    const FrequencyMap map = frequencyMap();
    const double perBlock = 1.0 / block;
    const double outputHop = interval;
    float* const angles = rotation.data();
    const float* const anglesBefore = previousRotation.data();
    for (int k = from; k < to; ++k)
    {
        const double target = nearestTarget (map, k);
        const double turns = (target * outputHop - static_cast<double> (k) * analysisHop) * perBlock;
        angles[k] = static_cast<float> (wrapPhase (anglesBefore[k] + twoPi * (turns - nearestWhole (turns))));
    }
    if (randomising > 0.0f)
        for (int k = from; k < to; ++k)
            angles[k] = static_cast<float> (wrapPhase (angles[k] + randomising * randomPhase()));
    // The bins wait for moveTurningBins, which makes every rotor of the frame in one loop. The
    // regions part the bins, so none is queued twice and the queue never holds more than bins.
    int* const queuedBins = turningBins.data() + turningCount;
    float* const queuedAngles = turningAngles.data() + turningCount;
    for (int k = from; k < to; ++k)
    {
        queuedBins[k - from] = k;
        queuedAngles[k - from] = angles[k];
    }
    turningCount += to - from;
}

void SpectralStretch::moveTurningBins (FftBuffer<std::complex<float>>& source) noexcept
{
    // Each region's own bins are a few at a time, too few for a loop over them to vectorise;
    // the whole frame's are many. The rotors' parts go to arrays of their own, which the
    // vectorised loop stores whole.
    const int count = turningCount;
    const float* const angles = turningAngles.data();
    float* const cosines = turningCosines.data();
    float* const sines = turningSines.data();
    for (int i = 0; i < count; ++i)
    {
        const auto rotor = unitPhasor (angles[i]);
        cosines[i] = rotor.real();
        sines[i] = rotor.imag();
    }
    // Turned at their own frequency, these bins lose the frame's shape, which spreadGain gives
    // back (see prepareCoherenceGains).
    const int* const queued = turningBins.data();
    for (int c = 0; c < channelCount; ++c)
        moveToOwnTargets (c, spectrum (source, c), count, [queued] (int i) { return queued[i]; }, [cosines, sines] (int i) { return std::complex<float> (cosines[i], sines[i]); }, spreadGain);
}

int SpectralStretch::ownTarget (int bin) const noexcept
{
    return nearestTarget (frequencyMap(), bin);
}

void SpectralStretch::addGatheredBins() noexcept
{
    // Neighbouring bins of a windowed frame are strongly correlated, and moved by their own
    // frequency they turn alike from frame to frame: summed into one output bin they add as
    // amplitudes, not as powers, and a kick's skirt an octave down came out 1 to 2 dB loud.
    // Each output bin keeps the phase of the sum and the power of what it gathered. Bins that
    // nearly cancel are not raised past maxGatherGain, which would only lift what is left.
    constexpr float maxGatherGain = 2.0f;
    for (int c = 0; c < channelCount; ++c)
    {
        auto* sum = gathered.data() + static_cast<std::size_t> (c) * stride;
        float* powers = gatheredPower.data() + static_cast<std::size_t> (c) * stride;
        auto* out = spectrum (shifted, c);
        for (int j = gatheredFrom; j < gatheredTo; ++j)
        {
            const float summed = std::norm (sum[j]);
            if (summed > 0.0f)
                out[j] += std::min (std::sqrt (powers[j] / summed), maxGatherGain) * sum[j];
            sum[j] = {};
            powers[j] = 0.0f;
        }
    }
    gatheredFrom = bins;
    gatheredTo = 0;
}

void SpectralStretch::estimateFrequencies (int analysisHop) noexcept
{
    // Energy-weighted phase advance of all channels together since the previous analysis, from
    // the bin the partial came from. Frames are centred at index 0, so a partial has one phase
    // across its main lobe, wherever it sits; the advance is unwrapped around the midpoint of
    // the two bins.
    for (int i = 0; i < peaks.count(); ++i)
    {
        const int k = peaks.peak (i);
        const int from = peakSources[static_cast<std::size_t> (i)];
        std::complex<float> advance {};
        for (int c = 0; c < channelCount; ++c)
            advance += spectrum (spectra, c)[k] * std::conj (spectrum (previousSpectra, c)[from]);

        const double expected = twoPi * static_cast<double> ((static_cast<std::int64_t> (k + from) * analysisHop) % (2 * block)) / (2 * block);
        const double deviation = wrapPhase (phaseAngle (advance) - expected);
        frequency[static_cast<std::size_t> (k)] = static_cast<float> (0.5 * (k + from) + deviation * block / (twoPi * analysisHop));
    }
}

double SpectralStretch::frequencyAtCentre (int i, int analysisHop, bool goesOn) noexcept
{
    // The measured frequency is the partial's mean since the previous analysis, which lags the
    // frame's centre by half a hop. Each frame moves the partial by one frequency throughout,
    // so where a pitch shift moves it by a share of a frequency that changes, two frames meet
    // out of phase by that share of the change, growing with the square of the hop. Carried on
    // to the centre, the frames agree midway through their overlap (a low tone's vibrato raised
    // an octave came out 1.09 dB from its ideal spectrum rather than 1.20). The slope is
    // taken from the last two hops only where both moved the same way: one hop's change alone is
    // as often a note's onset, a beat between close partials or the measurement's own error,
    // which carried on smear steady partials.
    const auto peak = static_cast<std::size_t> (peaks.peak (i));
    const auto source = static_cast<std::size_t> (peakSources[static_cast<std::size_t> (i)]);
    const double mean = frequency[peak];
    double atCentre = mean;
    frequencySlope[peak] = 0.0f;
    if (followsPitchMotion && goesOn && analysisHop > 0 && previousFrequency[source] >= 0.0f)
    {
        // The two means lie half of each hop either side of the previous analysis.
        const double now = (mean - previousFrequency[source]) / (0.5 * (analysisHop + previousAnalysisHop));
        const double before = previousFrequencySlope[source];
        // Chosen by a product, not a branch: on noise whether the two agree is a coin toss.
        const double agrees = now * before > 0.0 ? 1.0 : 0.0;
        atCentre = mean + agrees * (0.5 * (now + before) * 0.5 * analysisHop);
        frequencySlope[peak] = static_cast<float> (now);
    }
    centreFrequency[peak] = static_cast<float> (atCentre);
    return atCentre;
}

void SpectralStretch::rememberMotion (bool measured, int analysisHop) noexcept
{
    // Before rememberPeaks: the previous frame's peaks are cleared, so that a partial whose
    // source was not a peak there finds nothing to carry on.
    for (int j = 0; j < previousPeakCount; ++j)
    {
        const auto bin = static_cast<std::size_t> (previousPeaks[static_cast<std::size_t> (j)]);
        previousFrequency[bin] = -1.0f;
        previousFrequencySlope[bin] = 0.0f;
    }
    for (int i = 0; i < peaks.count(); ++i)
    {
        const auto peak = static_cast<std::size_t> (peaks.peak (i));
        previousFrequency[peak] = measured ? frequency[peak] : -1.0f;
        previousFrequencySlope[peak] = frequencySlope[peak];
    }
    previousAnalysisHop = analysisHop;
}

void SpectralStretch::followPeaks() noexcept
{
    // A partial whose pitch moves is found a few bins away in the next frame. Its phase and its
    // rotation carry on from the peak it came from, not from whatever held its new bin: that
    // was often the edge of its own region or of a neighbour's, turned differently, and the
    // partial's frames then met out of phase. The peak it came from is the nearest previous one
    // inside its region, which ends at the lowest points towards its neighbours, and within
    // SpectralPeaks::followRange of its frequency.
    int nearest = 0;
    for (int i = 0; i < peaks.count(); ++i)
    {
        const int k = peaks.peak (i);
        const auto previous = [this] (int j) { return previousPeaks[static_cast<std::size_t> (j)]; };
        while (nearest + 1 < previousPeakCount && std::abs (previous (nearest + 1) - k) <= std::abs (previous (nearest) - k))
            ++nearest;
        const int source = nearest < previousPeakCount ? previous (nearest) : k;
        const bool found = source >= peaks.regionStart (i) && source < peaks.regionEnd (i)
                           && static_cast<float> (std::abs (source - k)) <= static_cast<float> (SpectralPeaks::followRange) * static_cast<float> (k);
        peakSources[static_cast<std::size_t> (i)] = found ? source : k;
    }
}

void SpectralStretch::rememberPeaks() noexcept
{
    previousPeakCount = peaks.count();
    for (int i = 0; i < previousPeakCount; ++i)
        previousPeaks[static_cast<std::size_t> (i)] = peaks.peak (i);
}

bool SpectralStretch::isBroad (int begin, int lobeFrom, int lobeTo, int end, float share) const noexcept
{
    const auto sum = [this] (int from, int to) { return std::accumulate (power.begin() + from, power.begin() + to, 0.0f); };
    return sum (begin, lobeFrom) + sum (lobeTo, end) > share * sum (lobeFrom, lobeTo);
}

double SpectralStretch::peakPosition (int peak) const noexcept
{
    // Parabola through the log power of the peak and its neighbours. It needs only the
    // differences of the logarithms, which two logarithms of ratios give.
    const auto powerAt = [&] (int k)
    {
        return static_cast<double> (k >= 0 && k < bins ? power[static_cast<std::size_t> (k)] : 0.0f) + 1.0e-30;
    };
    const double left = powerAt (peak - 1);
    const double centre = powerAt (peak);
    const double right = powerAt (peak + 1);
    const double slope = std::log (left / right);
    const double curvature = std::log (left / centre * (right / centre));
    const double offset = curvature < 0.0 ? 0.5 * slope / curvature : 0.0;
    return peak + std::clamp (offset, -0.5, 0.5);
}

bool SpectralStretch::isTonal (int peak) const noexcept
{
    return std::abs (frequency[static_cast<std::size_t> (peak)] - peakPosition (peak)) < tonalAgreementBins;
}

bool SpectralStretch::isOnset (float rise) const noexcept
{
    float total = 0.0f;
    float rising = 0.0f;
    // Without a branch: whether a bin of noise rose is too random to predict.
    for (std::size_t k = 0; k < power.size(); ++k)
    {
        total += power[k];
        rising += power[k] > rise * previousPower[k] ? power[k] : 0.0f;
    }
    return rising > onsetShare * total;
}

double SpectralStretch::attackTurn (double inBin, double outBin) const noexcept
{
    // The analysis phases place the attack attackOffset from the frame's centre at the input
    // bin's frequency. Moved to the output bin and delayed by attackShift, the same phase must
    // hold there at the output frequency; otherwise regions moved by different numbers of bins
    // (any pitch change) meet at different times and the attack smears.
    return -twoPi * (outBin * (attackOffset + attackShift) - inBin * attackOffset) / block;
}

float SpectralStretch::randomPhase() noexcept
{
    constexpr double perSpan = 1.0 / static_cast<double> (std::minstd_rand::max() - std::minstd_rand::min());
    return static_cast<float> (twoPi * (static_cast<double> (random() - std::minstd_rand::min()) * perSpan - 0.5));
}

void SpectralStretch::synthesise (int channel) noexcept
{
    float* time = frames.data() + static_cast<std::size_t> (channel) * frameStride;
    fft.inverse (spectrum (shifted, channel), time);

    float* out = synthesised.data() + static_cast<std::size_t> (channel) * static_cast<std::size_t> (block);
    // The frame's centre is at index 0 of the transform: its second half comes first.
    const int half = block / 2;
    for (int n = 0; n < half; ++n)
        out[n] = time[n + block - half] * synthesisWindow[static_cast<std::size_t> (n)];
    for (int n = half; n < block; ++n)
        out[n] = time[n - half] * synthesisWindow[static_cast<std::size_t> (n)];
}

void SpectralStretch::readOnAtSpeed (std::int64_t analysisEnd, double endFraction) noexcept
{
    // The frame's centre is where the input read has got to, less half a block; around it the
    // input is read at the pitch ratio. Frames in a row read along one line, so each reads only
    // the interval its predecessor did not; the line follows the input read again once the two
    // drift a sample apart, as a ratio that does not quite cancel the pitch makes them.
    const double step = multiplier;
    // Each call maps its output to its input in proportion, so where the input read has got to
    // is off the true speed's line by up to half a sample, by a share that depends on the host's
    // block size. While the stream has kept this speed since it began, that line is known: output
    // sample o reads input o * step.
    const double reached = static_cast<double> (analysisEnd) + endFraction;
    const double onTheLine = static_cast<double> (outputPosition) * step;
    const double start = (std::abs (onTheLine - reached) < 1.0 ? onTheLine : reached) - block / 2 - (block / 2) * step;
    const double carriedOn = speedReadStart + interval * step;
    const bool carryOn = haveSpeedRead && std::abs (carriedOn - start) < 1.0;
    speedReadStart = carryOn ? carriedOn : start;
    const int fresh = carryOn ? block - interval : 0;
    // Carried on, the frame's read starts an interval further along the line. The line holds two
    // blocks, so what the last frame read is moved back to its start only once it runs out, not
    // every frame.
    const int offset = ! carryOn ? 0 : speedReadOffset + interval + block <= speedLineLength() ? speedReadOffset + interval : 0;
    const double frameStart = static_cast<double> (analysisEnd - block);
    for (int c = 0; c < channelCount; ++c)
    {
        const float* raw = rawFrames.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block);
        float* line = speedRead.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (speedLineLength());
        if (carryOn && offset == 0)
            std::copy (line + speedReadOffset + interval, line + speedReadOffset + block, line);
        interpolator.read (raw, block, speedReadStart - frameStart, step, fresh, block, line + offset);
    }
    speedReadOffset = offset;
    haveSpeedRead = true;
}

bool SpectralStretch::addReadAtSpeed() noexcept
{
    // The frame is the read under the window, added as it is made. It is not kept: the frame
    // after a read starts without history, so nothing measures how the two correlate.
    const auto frameSample = [this] (int channel, int n)
    {
        const float* read = speedRead.data() + static_cast<std::size_t> (channel) * static_cast<std::size_t> (speedLineLength()) + speedReadOffset;
        return speedReadWeight[static_cast<std::size_t> (n)] * read[n];
    };
    return overlapAdd (1.0f, frameSample);
}

float SpectralStretch::coherenceGain (float shapeCorrelation, bool sameBandAsBefore) noexcept
{
    // Correlation of this frame with the previous one where they overlap. Partials carried on
    // coherently correlate as the windows do; noise whose phases were changed, or a partial
    // moved by a fraction of a bin off its phase track, correlates less, and the overlap-add
    // then loses power that this gain gives back.
    // How the windows correlate depends on where in the overlap the sound is loud: two partials
    // a few bins apart beat, and the beats fall differently under each frame. So the windows'
    // correlation is taken under the sound's own envelope, estimated from both frames (they
    // hold it under their two windows), rather than under a steady one; otherwise the gain
    // would swing from frame to frame with the beats, at the frame rate.
    // The sums go to independent lanes, which vectorise, rather than running sums that make
    // every addition wait for the one before it. Single precision is ample for a gain read to a
    // few parts in a thousand, and takes half the vector steps of double.
    constexpr std::size_t lanes = 4;
    std::array<float, lanes> crossLanes {}, currentLanes {}, previousLanes {}, windowCrossLanes {}, windowCurrentLanes {};
    const auto overlap = static_cast<std::size_t> (block - interval);
    const float* const shareCross = overlapCross.data();
    const float* const shareCurrent = overlapCurrent.data();
    for (int c = 0; c < channelCount; ++c)
    {
        const float* y = synthesised.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block);
        const float* z = previousSynthesised.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block) + interval;
        // Two passes, each with sums few enough to stay in registers: all five at once spilled
        // one to memory, and every step then waited for its store.
        const auto inLanes = [overlap] (auto accumulate)
        {
            std::size_t n = 0;
            for (; n + lanes <= overlap; n += lanes)
                for (std::size_t lane = 0; lane < lanes; ++lane)
                    accumulate (n + lane, lane);
            for (; n < overlap; ++n)
                accumulate (n, 0);
        };
        inLanes ([&] (std::size_t n, std::size_t lane)
        {
            const float a = y[n];
            const float b = z[n];
            crossLanes[lane] += a * b;
            currentLanes[lane] += a * a;
            previousLanes[lane] += b * b;
        });
        inLanes ([&] (std::size_t n, std::size_t lane)
        {
            const float a = y[n];
            const float b = z[n];
            const float both = a * a + b * b;
            windowCrossLanes[lane] += both * shareCross[n];
            windowCurrentLanes[lane] += both * shareCurrent[n];
        });
    }
    const auto sum = [] (const std::array<float, lanes>& l) { return std::accumulate (l.begin(), l.end(), 0.0, [] (double s, float x) { return s + x; }); };
    const double current = sum (currentLanes), previous = sum (previousLanes);
    const double windowCurrent = sum (windowCurrentLanes);
    const double windowEnergy = windowCurrent * (current + previous - windowCurrent);
    const double windowCross = windowEnergy > 0.0 ? sum (windowCrossLanes) / std::sqrt (windowEnergy) : windowCorrelation;
    const double energy = current * previous;
    const double measured = energy > 0.0 && windowCross > 0.0 ? sum (crossLanes) / std::sqrt (energy) / (windowCross * shapeCorrelation) : 1.0;
    // A coherent sound measures about 1, a little over or under where its partials moved by a
    // fraction of a bin beat with each other; the average over about five frames, not only the
    // shortfalls, says whether it is coherent, and keeps what is left of the swing out of the gain.
    // The envelope estimate takes both frames to hold the same sound under each output sample;
    // stretched, they hold the input a hop apart, so where the sound rises steeply from one frame
    // to the next (a note fading in) it reads the rise as lost coherence, and the gain swelled the
    // note past its level for a few hundred milliseconds. Such a frame leaves the average as it is,
    // and so does one that leaves the upper band to the short unit where the one before kept it,
    // or the other way round: the average read the change as lost coherence, and the band handed
    // over came out loud (a cello phrase by up to 0.08 dB).
    if (sameBandAsBefore && current <= steepRise * previous)
        coherence = coherenceSmoothing * coherence + (1.0f - coherenceSmoothing) * static_cast<float> (std::clamp (measured, 0.0, 2.0));

    const float position = std::min (coherence, 1.0f) * static_cast<float> (coherenceSteps - 1);
    const auto index = std::min (static_cast<std::size_t> (position), coherenceGains.size() - 2);
    const float fraction = position - static_cast<float> (index);
    return coherenceGains[index] + fraction * (coherenceGains[index + 1] - coherenceGains[index]);
}

template <typename FrameSample>
bool SpectralStretch::overlapAdd (float gain, FrameSample frameSample) noexcept
{
    // Only whether the frame is finite matters, so the magnitudes go to independent partial sums
    // rather than one running sum that makes every addition wait for the one before it.
    // Whole groups of eight in a loop of fixed length, which vectorises.
    constexpr int lanes = 8;
    std::array<float, lanes> magnitudes {};
    for (int c = 0; c < channelCount; ++c)
    {
        int n = 0;
        for (; n + lanes <= block; n += lanes)
            for (int lane = 0; lane < lanes; ++lane)
                magnitudes[static_cast<std::size_t> (lane)] += std::abs (frameSample (c, n + lane));
        for (; n < block; ++n)
            magnitudes[static_cast<std::size_t> (n % lanes)] += std::abs (frameSample (c, n));
    }
    if (! std::isfinite (std::accumulate (magnitudes.begin(), magnitudes.end(), 0.0f)))
        return false;

    const auto start = static_cast<int> (outputPosition % block);
    for (int c = 0; c < channelCount; ++c)
    {
        float* sum = outputSum.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (block);
        const int firstPart = block - start;
        for (int n = 0; n < firstPart; ++n)
            sum[start + n] += gain * frameSample (c, n);
        for (int n = firstPart; n < block; ++n)
            sum[n - firstPart] += gain * frameSample (c, n);
    }
    return true;
}

bool SpectralStretch::addToOutput (float gain) noexcept
{
    const auto frameSample = [this] (int channel, int n)
    {
        return synthesised[static_cast<std::size_t> (channel) * static_cast<std::size_t> (block) + static_cast<std::size_t> (n)];
    };
    if (! overlapAdd (gain, frameSample))
        return false;
    std::swap (synthesised, previousSynthesised);
    synthesisHeld = true;
    return true;
}

void SpectralStretch::prepareFractionTaps()
{
    // A partial moved by whole bins keeps, inside each synthesised frame, its old frequency's
    // fractional part, while the phase from frame to frame follows the new one: neighbouring
    // frames then meet out of phase and the overlap-add swings at the frame rate, putting
    // sidebands block / interval bins either side of the partial. Spreading the moved region
    // over three bins shapes each frame so that a steady partial at the fractional position
    // sums to a steady tone: the frame's spectrum (window product times the partial) is held at
    // its level at the partial and made zero at the frame-rate sidebands. The window product is
    // Hann squared, whose transform at any distance in bins has the closed form below.
    const auto atBins = [] (double x) { return sinc (twoPi * 0.5 * x); };
    const auto windowAt = [&] (double x)
    {
        return 0.375 * atBins (x) + 0.25 * (atBins (x - 1.0) + atBins (x + 1.0)) + 0.0625 * (atBins (x - 2.0) + atBins (x + 2.0));
    };
    const double sideband = static_cast<double> (block) / interval;
    const auto moveAsItIs = [] (float* taps)
    {
        taps[0] = 0.0f;
        taps[1] = 1.0f;
        taps[2] = 0.0f;
    };
    fractionTaps.resize (3 * (fractionSteps + 1));
    for (int i = 0; i <= fractionSteps; ++i)
    {
        // Taps below, at and above the moved bin; at no fraction the bin moves as it is.
        const double fraction = fractionOfStep (i);
        auto* taps = fractionTaps.data() + 3 * i;
        if (i * 2 == fractionSteps)
        {
            moveAsItIs (taps);
            continue;
        }
        // Rows: the frame's spectrum at -sideband, at the partial, at +sideband.
        double m[3][3];
        const double targets[3] = { 0.0, windowAt (0.0), 0.0 };
        for (int row = 0; row < 3; ++row)
            for (int j = 0; j < 3; ++j)
                m[row][j] = windowAt ((row - 1) * sideband - (j - 1) + fraction);
        const auto det = [] (const double (&a)[3][3])
        {
            return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                   + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        };
        const double whole = det (m);
        // Windows that already sum to a steady tone leave nothing to solve for.
        if (! std::isfinite (1.0 / whole))
        {
            moveAsItIs (taps);
            continue;
        }
        for (int j = 0; j < 3; ++j)
        {
            double replaced[3][3];
            for (int row = 0; row < 3; ++row)
                for (int k = 0; k < 3; ++k)
                    replaced[row][k] = k == j ? targets[row] : m[row][k];
            taps[j] = static_cast<float> (det (replaced) / whole);
        }
    }

    // The taps reshape a frame in time, so coherently carried frames correlate over their
    // overlap unlike plain windows; coherenceGain must not read that as lost coherence.
    fractionCorrelation.resize (fractionSteps + 1);
    const auto w = static_cast<std::size_t> (block);
    const auto h = static_cast<std::size_t> (interval);
    // A frame so shaped is frameWeight times the three taps' phasors at bins -1, 0 and +1, all
    // turned by the fraction's own phasor. Between frames one interval apart that turn differs by
    // a constant, so every sum over the overlap below is a quadratic form in the taps: its 3 x 3
    // matrix over the bin phasors is summed once, and each step only weighs it by its taps.
    using Form = std::array<std::array<std::complex<double>, 3>, 3>;
    Form cross {}, current {}, previous {}, windowCross {}, windowCurrent {};
    for (std::size_t n = 0; n + h < w; ++n)
    {
        const auto basis = [&] (std::size_t at)
        {
            const auto phasor = std::polar (1.0, twoPi * (static_cast<double> (at) - static_cast<double> (block / 2)) / block);
            return std::array<std::complex<double>, 3> { frameWeight[at] * std::conj (phasor), { frameWeight[at], 0.0 }, frameWeight[at] * phasor };
        };
        const auto a = basis (n);
        const auto b = basis (n + h);
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t k = 0; k < 3; ++k)
            {
                const auto both = a[j] * std::conj (a[k]) + b[j] * std::conj (b[k]);
                cross[j][k] += a[j] * std::conj (b[k]);
                current[j][k] += a[j] * std::conj (a[k]);
                previous[j][k] += b[j] * std::conj (b[k]);
                windowCross[j][k] += both * static_cast<double> (overlapCross[n]);
                windowCurrent[j][k] += both * static_cast<double> (overlapCurrent[n]);
            }
    }
    for (int i = 0; i <= fractionSteps; ++i)
    {
        const auto* taps = fractionTaps.data() + 3 * i;
        const auto weigh = [taps] (const Form& form)
        {
            std::complex<double> sum = 0.0;
            for (std::size_t j = 0; j < 3; ++j)
                for (std::size_t k = 0; k < 3; ++k)
                    sum += static_cast<double> (taps[j]) * static_cast<double> (taps[k]) * form[j][k];
            return sum;
        };
        const auto turn = std::polar (1.0, twoPi * fractionOfStep (i) * static_cast<double> (interval) / block);
        const double frameCross = (turn * weigh (cross)).real();
        const double frameCurrent = weigh (current).real();
        const double framePrevious = weigh (previous).real();
        const double framesWindowCross = weigh (windowCross).real();
        const double framesWindowCurrent = weigh (windowCurrent).real();
        // Measured as coherenceGain measures, against the windows' correlation under the
        // envelope the frames show, so that a partial carried on its exact track reads 1.
        const double windowEnergy = framesWindowCurrent * (frameCurrent + framePrevious - framesWindowCurrent);
        const double windowCorrelationSeen = windowEnergy > 0.0 ? framesWindowCross / std::sqrt (windowEnergy) : windowCorrelation;
        fractionCorrelation[static_cast<std::size_t> (i)]
            = static_cast<float> (frameCross / std::sqrt (frameCurrent * framePrevious) / windowCorrelationSeen);
    }
}

void SpectralStretch::prepareCoherenceGains()
{
    // Normalised window product of one frame: the frames overlapping any output sample sum to 1.
    const auto w = static_cast<std::size_t> (block);
    const auto h = static_cast<std::size_t> (interval);
    auto& weight = frameWeight;
    for (std::size_t n = 0; n < w; ++n)
    {
        weight[n] = static_cast<double> (analysisWindow[n]) * synthesisWindow[n] * static_cast<double> (block);
        speedReadWeight[n] = static_cast<float> (weight[n]);
    }

    double cross = 0.0, current = 0.0, previous = 0.0;
    for (std::size_t n = 0; n + h < w; ++n)
    {
        cross += weight[n] * weight[n + h];
        current += weight[n] * weight[n];
        previous += weight[n + h] * weight[n + h];
    }
    windowCorrelation = cross / std::sqrt (current * previous);

    // Bins turned at their own frequency lose the frame's shape. Each turns by its own amount,
    // so from frame to frame their turns part by a slope across the bins, which shifts what they
    // hold around the frame; raised in pitch, they also leave bins empty between them, which
    // repeats it across the frame. Spread evenly over the frame, a sound keeps this much less of
    // its power under the synthesis window than under the analysis window's shape, and the
    // frame's own gain, which follows the partials' coherence, does not give it back.
    double analysisPower = 0.0, synthesisPower = 0.0, shapedPower = 0.0;
    for (std::size_t n = 0; n < w; ++n)
    {
        const double a = analysisWindow[n];
        const double s = synthesisWindow[n];
        analysisPower += a * a;
        synthesisPower += s * s;
        shapedPower += a * a * s * s;
    }
    spreadGain = static_cast<float> (std::sqrt (shapedPower * static_cast<double> (block) / (analysisPower * synthesisPower)));

    // Where the frames overlap, a sound of envelope e lies under this frame as e * w0 and under
    // the previous one as e * w1, so (y^2 + z^2) / (w0^2 + w1^2) estimates e^2; weighted by
    // these, it gives the windows' correlation under that envelope (see coherenceGain).
    overlapCross.resize (w - h);
    overlapCurrent.resize (w - h);
    for (std::size_t n = 0; n + h < w; ++n)
    {
        const double both = weight[n] * weight[n] + weight[n + h] * weight[n + h];
        overlapCross[n] = both > 0.0 ? static_cast<float> (weight[n] * weight[n + h] / both) : 0.0f;
        overlapCurrent[n] = both > 0.0 ? static_cast<float> (weight[n] * weight[n] / both) : 0.0f;
    }

    // Output power, relative to full coherence, when neighbouring frames correlate by
    // coherence. A bin turned at its own frequency drifts from the sound in it at a steady rate
    // (the sound lies anywhere within the bin), so frames k apart have drifted k times as far:
    // with drifts spread evenly up to theta a frame, they correlate by sin (k theta) / (k theta).
    // Taken as coherence^k instead, as if the drifts were fresh every frame, the gain fell short:
    // pink noise came out 0.52 and 0.68 dB quiet at twice and five times the length, where it
    // now reads 0.48 and 0.58, and a voice's and a piano's level errors are smaller too.
    coherenceGains.assign (static_cast<std::size_t> (coherenceSteps), 1.0f);
    std::vector<double> correlationAt ((w - 1) / h + 1); // by the number of frames apart
    for (int step = 0; step + 1 < coherenceSteps; ++step)
    {
        const double theta = driftForCorrelation (static_cast<double> (step) / (coherenceSteps - 1));
        correlationAt[0] = 1.0;
        for (std::size_t apart = 1; apart < correlationAt.size(); ++apart)
            correlationAt[apart] = sinc (theta * static_cast<double> (apart));
        double sum = 0.0;
        for (std::size_t t = 0; t < h; ++t)
            for (std::size_t i = t; i < w; i += h)
                for (std::size_t j = t; j < w; j += h)
                    sum += weight[i] * weight[j] * correlationAt[(i > j ? i - j : j - i) / h];
        coherenceGains[static_cast<std::size_t> (step)] = static_cast<float> (1.0 / std::sqrt (sum / static_cast<double> (h)));
    }
}
} // namespace spectral
