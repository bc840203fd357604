#include "engine/stretch/SpectralPeaks.h"

#include <algorithm>

namespace spectral
{
void SpectralPeaks::setBins (int bins)
{
    binCount = bins;
    peakCount = 0;
    peaks.assign (static_cast<std::size_t> (mostPeaks (bins)), 0);
    starts.assign (peaks.size(), 0);
}

int SpectralPeaks::regionEnd (int index) const noexcept
{
    return index + 1 < peakCount ? starts[static_cast<std::size_t> (index + 1)] : binCount;
}

int SpectralPeaks::regionOf (int bin) const noexcept
{
    const auto first = starts.begin();
    return static_cast<int> (std::upper_bound (first, first + peakCount, bin) - first) - 1;
}

int SpectralPeaks::find (const float* power) noexcept
{
    peakCount = 0;
    // Higher than both neighbours on the left and at least as high on the right: a plateau
    // yields its leftmost bin once. Every comparison is made, without early exits or a branch
    // on the outcome, since on noise it is too random to predict. The two bins after a peak
    // cannot be peaks (each would need to be higher than it), so every bin is tested and its
    // index written; only a peak advances the count.
    const auto isPeak = [&] (int k, auto levelAt)
    {
        const float p = power[k];
        return (p > 0.0f) & (p > levelAt (k - 1)) & (p > levelAt (k - 2)) & (p >= levelAt (k + 1)) & (p >= levelAt (k + 2));
    };
    const auto inside = [&] (int k) { return power[k]; };
    const auto nearEdge = [&] (int k) { return k >= 0 && k < binCount ? power[k] : 0.0f; };
    const auto findUpTo = [&] (int& k, int end, auto levelAt)
    {
        for (; k < end; ++k)
        {
            peaks[static_cast<std::size_t> (peakCount)] = k; // within mostPeaks: one spare slot
            peakCount += isPeak (k, levelAt) ? 1 : 0;
        }
    };
    int next = 0;
    findUpTo (next, std::min (2, binCount), nearEdge);
    findUpTo (next, binCount - 2, inside);
    findUpTo (next, binCount, nearEdge);

    if (peakCount == 0)
        return 0;

    starts[0] = 0;
    for (int i = 1; i < peakCount; ++i)
    {
        const int left = peaks[static_cast<std::size_t> (i - 1)];
        const int right = peaks[static_cast<std::size_t> (i)];
        // The lowest level is kept apart from its index, so that each comparison need not wait
        // for the load the one before chose.
        int lowest = left + 1;
        float lowestLevel = power[lowest];
        for (int k = left + 2; k < right; ++k)
        {
            lowest = power[k] < lowestLevel ? k : lowest;
            lowestLevel = std::min (power[k], lowestLevel);
        }
        starts[static_cast<std::size_t> (i)] = lowest;
    }
    return peakCount;
}
} // namespace spectral
