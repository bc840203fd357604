#include "engine/stretch/SpectralPeaks.h"

#include <algorithm>
#include <cstdint>

namespace spectral
{
void SpectralPeaks::setBins (int bins)
{
    binCount = bins;
    peakCount = 0;
    peaks.assign (static_cast<std::size_t> (mostPeaks (bins)), 0);
    peakFlags.assign (static_cast<std::size_t> (bins), 0);
    starts.assign (peaks.size(), 0);
}

int SpectralPeaks::regionEnd (int index) const noexcept
{
    return index + 1 < peakCount ? starts[static_cast<std::size_t> (index + 1)] : binCount;
}

int SpectralPeaks::regionOf (int bin) const noexcept
{
    // Halving without a branch: a unit taking another's phases asks this for every peak of a
    // noise, where which half holds the bin is a coin toss the predictor loses.
    if (peakCount == 0)
        return -1;
    const int* first = starts.data();
    const int* last = first; // the last start at or below bin, once the span is one
    for (int span = peakCount; span > 1; span -= span / 2)
        last = last[span / 2] <= bin ? last + span / 2 : last;
    return static_cast<int> (last - first) - (*last > bin ? 1 : 0);
}

int SpectralPeaks::find (const float* power) noexcept
{
    // Higher than both neighbours on the left and at least as high on the right: a plateau
    // yields its leftmost bin once. Every bin is tested, without early exits or a branch on the
    // outcome, since on noise it is too random to predict: first all of them side by side, which
    // vectorises, then every bin's index is written and only a peak advances the count. The two
    // bins after a peak cannot be peaks (each would need to be higher than it).
    const auto isPeak = [power] (int k, auto levelAt)
    {
        const float p = power[k];
        return (p > 0.0f) & (p > levelAt (k - 1)) & (p > levelAt (k - 2)) & (p >= levelAt (k + 1)) & (p >= levelAt (k + 2));
    };
    const int bins = binCount; // a local: the flags' stores may alias any member
    const auto nearEdge = [power, bins] (int k) { return k >= 0 && k < bins ? power[k] : 0.0f; };
    std::uint8_t* const peakAt = peakFlags.data();
    for (int k = 0; k < std::min (2, bins); ++k)
        peakAt[k] = isPeak (k, nearEdge) ? 1 : 0;
    for (int k = 2; k < bins - 2; ++k)
    {
        const float p = power[k];
        peakAt[k] = (p > 0.0f) & (p > power[k - 1]) & (p > power[k - 2]) & (p >= power[k + 1]) & (p >= power[k + 2]);
    }
    for (int k = std::max (2, bins - 2); k < bins; ++k)
        peakAt[k] = isPeak (k, nearEdge) ? 1 : 0;

    // The count is a local: as a member, each bin's store would wait for the one before.
    int count = 0;
    int* const found = peaks.data();
    for (int k = 0; k < bins; ++k)
    {
        found[count] = k; // within mostPeaks: one spare slot
        count += peakAt[k];
    }
    peakCount = count;

    if (count == 0)
        return 0;

    int* const regionStarts = starts.data();
    regionStarts[0] = 0;
    for (int i = 1; i < count; ++i)
    {
        const int left = found[i - 1];
        const int right = found[i];
        // The lowest level is kept apart from its index, so that each comparison need not wait
        // for the load the one before chose.
        int lowest = left + 1;
        float lowestLevel = power[lowest];
        for (int k = left + 2; k < right; ++k)
        {
            lowest = power[k] < lowestLevel ? k : lowest;
            lowestLevel = std::min (power[k], lowestLevel);
        }
        regionStarts[i] = lowest;
    }
    return count;
}
} // namespace spectral
