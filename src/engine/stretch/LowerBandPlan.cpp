#include "engine/stretch/LowerBandPlan.h"

#include <algorithm>
#include <cmath>

namespace spectral
{
namespace
{
    // A partial counts in whether the partials lie apart when it is within 40 dB of the frame's
    // strongest. Once left out, the band stays so for holdFrames after its partials last lay
    // apart, which keeps a breath or a consonant from handing it back.
    constexpr float significance = 1.0e-4f;
    constexpr int holdFrames = 8;
    // A band is planned once the same partial has been the lowest for this many frames: as a
    // note starts, its partials rise at different times, and the fundamental may come last.
    constexpr int steadyFrames = 3;
    const double halfOctave = std::sqrt (2.0);
} // namespace

void LowerBandPlan::configure (double newFloorShare, int newSpacing, int leadFrames, int tailFrames) noexcept
{
    floorShare = std::isfinite (newFloorShare) ? std::clamp (newFloorShare, 0.0, 1.0) : 0.0;
    spacing = std::max (newSpacing, 0);
    lead = std::clamp (leadFrames, 1, maxLead);
    tail = std::max (tailFrames, 0);
    reset();
}

void LowerBandPlan::reset() noexcept
{
    ring.fill (0.0);
    slot = 0;
    planned = 0.0;
    reported = 0.0;
    partial = 0.0;
    candidate = 0.0;
    candidateFrames = 0;
    holdLeft = 0;
    tailLeft = 0;
}

double LowerBandPlan::startFrame() noexcept
{
    // Each slot holds what the frame lead frames after the one that wrote it uses; the slot this
    // frame reads is written again for the frame as far ahead.
    slot = (slot + 1) % lead;
    const double split = ring[static_cast<std::size_t> (slot)];
    ring[static_cast<std::size_t> (slot)] = planned;
    tailLeft = planned > 0.0 || split > 0.0 ? tail : std::max (tailLeft - 1, 0);
    return split;
}

void LowerBandPlan::plan (const SpectralPeaks& peaks, const std::vector<float>& power, FrequencyMap map, double nominalSplit,
                          bool upperHandedOver) noexcept
{
    float strongest = 0.0f;
    for (int i = 0; i < peaks.count(); ++i)
        strongest = std::max (strongest, power[static_cast<std::size_t> (peaks.peak (i))]);
    const float significant = strongest * significance;

    if (planned > 0.0)
    {
        follow (peaks, map);
        holdLeft = apartFrom (planned, peaks, power, map, nominalSplit, significant) ? holdFrames : holdLeft - 1;
        if (holdLeft <= 0)
            planned = 0.0;
    }
    else if (tailLeft == 0 && upperHandedOver)
    {
        const int lowest = lowestPartialApart (peaks, power, map, nominalSplit, significant);
        const double lowestBin = lowest >= 0 ? map (peaks.peak (lowest)) : 0.0;
        const bool same = lowestBin > 0.0 && candidate > 0.0 && std::abs (lowestBin / candidate - 1.0) < SpectralPeaks::followRange;
        candidateFrames = same ? candidateFrames + 1 : (lowestBin > 0.0 ? 1 : 0);
        candidate = lowestBin;
        // Only a split below the usual one's range hands anything more over.
        const double split = lowest >= 0 ? splitUnder (peaks, lowest, map) : 0.0;
        if (candidateFrames >= steadyFrames && split < nominalSplit / halfOctave)
        {
            planned = split;
            partial = lowestBin;
            holdLeft = holdFrames;
            tailLeft = tail;
        }
    }
    else
        candidateFrames = 0;
    reported = planned > 0.0 ? planned : reported;
    ring[static_cast<std::size_t> (slot)] = planned;
}

void LowerBandPlan::drop() noexcept
{
    planned = 0.0;
    ring.fill (0.0);
}

bool LowerBandPlan::liesApart (int inputBins, FrequencyMap map) const noexcept
{
    // The short unit parts partials as it analyses them, and moves each one's region whole.
    // Lowered, regions closer in the output than they were apart would overlap there. Raised,
    // each region carries the skirts of its neighbours' lobes it holds away from where those
    // belong, the further the higher: the partials must lie further apart as played.
    const double m = map.multiplier;
    return inputBins * (m < 1.0 ? m : 1.0 / std::sqrt (m)) >= spacing;
}

bool LowerBandPlan::apartFrom (double split, const SpectralPeaks& peaks, const std::vector<float>& power, FrequencyMap map,
                               double nominalSplit, float significant) const noexcept
{
    int previous = -1;
    for (int i = 0; i < peaks.count(); ++i)
    {
        const int peak = peaks.peak (i);
        const double outBin = map (peak);
        if (power[static_cast<std::size_t> (peak)] < significant || outBin < split)
            continue;
        if (outBin >= nominalSplit * halfOctave)
            break;
        if (previous >= 0 && ! liesApart (peak - previous, map))
            return false;
        previous = peak;
    }
    return true;
}

int LowerBandPlan::lowestPartialApart (const SpectralPeaks& peaks, const std::vector<float>& power, FrequencyMap map,
                                       double nominalSplit, float significant) const noexcept
{
    // Down from the highest partial below the usual split's range, as long as each lies far
    // enough below the one above; the split goes under the last.
    int lowest = -1;
    for (int i = peaks.count() - 1; i >= 0; --i)
    {
        const int peak = peaks.peak (i);
        const double outBin = map (peak);
        if (power[static_cast<std::size_t> (peak)] < significant || outBin >= nominalSplit * halfOctave)
            continue;
        if (outBin < floorShare * nominalSplit || (lowest >= 0 && ! liesApart (peaks.peak (lowest) - peak, map)))
            break;
        lowest = i;
    }
    return lowest;
}

double LowerBandPlan::splitUnder (const SpectralPeaks& peaks, int peakIndex, FrequencyMap map) noexcept
{
    // In the gap below the partial, or half an octave under it where nothing lies below.
    return std::max (map (peaks.regionStart (peakIndex)), map (peaks.peak (peakIndex)) / halfOctave);
}

void LowerBandPlan::follow (const SpectralPeaks& peaks, FrequencyMap map) noexcept
{
    // A partial that has gone leaves the split where it was.
    const double was = partial;
    // The split follows its partial as far as peaks are followed.
    double nearest = SpectralPeaks::followRange;
    for (int i = 0; i < peaks.count(); ++i)
    {
        const double outBin = map (peaks.peak (i));
        const double distance = std::abs (outBin / was - 1.0);
        if (distance < nearest)
        {
            nearest = distance;
            partial = outBin;
            planned = splitUnder (peaks, i, map);
        }
    }
}
} // namespace spectral
