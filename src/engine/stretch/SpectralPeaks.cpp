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

int SpectralPeaks::find (const float* power) noexcept
{
    peakCount = 0;
    // Higher than both neighbours on the left and at least as high on the right: a plateau
    // yields its leftmost bin once. Every comparison is made, without early exits, since on
    // noise their outcomes are too random to predict.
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
            if (isPeak (k, levelAt))
            {
                peaks[static_cast<std::size_t> (peakCount++)] = k;
                k += 2; // the next two bins are lower by definition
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
        int lowest = left + 1;
        for (int k = left + 2; k < right; ++k)
            if (power[k] < power[lowest])
                lowest = k;
        starts[static_cast<std::size_t> (i)] = lowest;
    }
    return peakCount;
}
} // namespace spectral
