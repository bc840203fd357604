#include "engine/stretch/SpectralPeaks.h"

namespace spectral
{
void SpectralPeaks::setBins (int bins)
{
    binCount = bins;
    peakCount = 0;
    // A peak needs two lower bins on its left, so at most one bin in three is a peak.
    peaks.assign (static_cast<std::size_t> (bins / 3 + 2), 0);
    starts.assign (peaks.size(), 0);
}

int SpectralPeaks::regionEnd (int index) const noexcept
{
    return index + 1 < peakCount ? starts[static_cast<std::size_t> (index + 1)] : binCount;
}

int SpectralPeaks::find (const float* power) noexcept
{
    peakCount = 0;
    const auto at = [&] (int k) { return k >= 0 && k < binCount ? power[k] : 0.0f; };

    // Higher than both neighbours on the left and at least as high on the right: a plateau
    // yields its leftmost bin once.
    for (int k = 0; k < binCount; ++k)
    {
        const float p = power[k];
        if (p > 0.0f && p > at (k - 1) && p > at (k - 2) && p >= at (k + 1) && p >= at (k + 2))
        {
            peaks[static_cast<std::size_t> (peakCount++)] = k;
            k += 2; // the next two bins are lower by definition
        }
    }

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
