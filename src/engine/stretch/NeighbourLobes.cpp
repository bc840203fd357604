#include "engine/stretch/NeighbourLobes.h"

#include <algorithm>
#include <cmath>

namespace spectral
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
}

void NeighbourLobes::prepare (int bins, int channels, std::size_t spectrumStride, int mostPeaks)
{
    binCount = bins;
    channelCount = channels;
    stride = spectrumStride;
    owned.resize (stride * static_cast<std::size_t> (channels));
    lobes.resize (stride * static_cast<std::size_t> (channels));
    below.assign (static_cast<std::size_t> (mostPeaks), 0);
    above.assign (static_cast<std::size_t> (mostPeaks), 0);
    centres.assign (static_cast<std::size_t> (mostPeaks), 0.0);
}

double NeighbourLobes::hannLobe (double x) noexcept
{
    return hannLobe (x, std::sin (pi * x));
}

double NeighbourLobes::hannLobe (double x, double sineOfPiX) noexcept
{
    // sinc (x) / (1 - x^2), whose poles at +-1 the sinc's zeros cancel to a half.
    if (std::abs (x) < 1.0e-9)
        return 1.0;
    if (std::abs (std::abs (x) - 1.0) < 1.0e-9)
        return 0.5;
    return sineOfPiX / (pi * x * (1.0 - x * x));
}

std::optional<double> NeighbourLobes::fitLobe (const float* power, int bins, int peak) noexcept
{
    // Under a Hann window a partial d bins (0 to 1/2) above its peak bin gives the bins above and
    // below magnitudes (1 + d) / (2 - d) and (1 - d) / (2 + d) of the peak's: the larger side
    // places it, the smaller one must agree.
    // Single precision and the smaller side compared in power: this runs on every peak of a
    // noise.
    const auto powerAt = [&] (int k) { return k >= 0 && k < bins ? power[k] : 0.0f; };
    const float here = powerAt (peak);
    const float lower = powerAt (peak - 1);
    const float upper = powerAt (peak + 1);
    if (! (here > 0.0f))
        return std::nullopt;
    const float larger = std::sqrt (std::max (lower, upper) / here);
    const float d = std::clamp ((2.0f * larger - 1.0f) / (1.0f + larger), 0.0f, 0.5f);
    const float expected = (1.0f - d) / (2.0f + d);
    const float smallerPower = std::min (lower, upper) / here;
    const float least = std::max (expected - static_cast<float> (lobeShapeTolerance), 0.0f);
    const float most = expected + static_cast<float> (lobeShapeTolerance);
    if (smallerPower < least * least || smallerPower > most * most)
        return std::nullopt;
    return upper >= lower ? peak + static_cast<double> (d) : peak - static_cast<double> (d);
}

bool NeighbourLobes::separate (const SpectralPeaks& peaks, const float* power, const float* frequency, FftBuffer<std::complex<float>>& spectra) noexcept
{
    bool any = false;
    std::fill_n (below.begin(), peaks.count(), 0);
    std::fill_n (above.begin(), peaks.count(), 0);
    for (int i = 0; i < peaks.count(); ++i)
    {
        // The centre lies within half a bin of the peak: a frequency further off cannot agree.
        const int peak = peaks.peak (i);
        const double phaseCentre = frequency[peak];
        const bool near = std::abs (phaseCentre - peak) < 0.5 + steadyAgreement;
        const auto centre = near ? fitLobe (power, binCount, peak) : std::nullopt;
        centres[static_cast<std::size_t> (i)] = centre && std::abs (*centre - phaseCentre) < steadyAgreement ? *centre : -1.0;
    }
    for (int i = 0; i + 1 < peaks.count(); ++i)
    {
        const double leftCentre = centres[static_cast<std::size_t> (i)];
        const double rightCentre = centres[static_cast<std::size_t> (i + 1)];
        if (leftCentre < 0.0 || rightCentre < 0.0)
            continue;
        const int left = peaks.peak (i);
        const int right = peaks.peak (i + 1);
        const int boundary = peaks.regionStart (i + 1);
        // Each lobe is taken only up to the other peak, never from its peak bin or beyond.
        const int leftReachesTo = std::min (right, static_cast<int> (std::ceil (leftCentre + reach)));
        const int rightReachesFrom = std::max (left + 1, static_cast<int> (std::floor (rightCentre - reach)) + 1);
        if (leftReachesTo <= boundary && rightReachesFrom >= boundary)
            continue;
        if (! any)
            std::copy_n (spectra.data(), stride * static_cast<std::size_t> (channelCount), owned.data());
        any = true;
        if (leftReachesTo > boundary)
            above[static_cast<std::size_t> (i)] = lend (spectra, left, leftCentre, boundary, leftReachesTo);
        if (rightReachesFrom < boundary)
            below[static_cast<std::size_t> (i + 1)] = lend (spectra, right, rightCentre, rightReachesFrom, boundary);
    }
    return any;
}

int NeighbourLobes::lend (FftBuffer<std::complex<float>>& spectra, int peak, double centre, int from, int to) noexcept
{
    // A zero-phase frame gives a partial one phase across its lobe, so the lobe is the peak
    // bin scaled by the window's transform. The lobe lies beyond its region's edge, which is
    // at least a bin from the peak, and reaches at most reach bins past the centre, which is
    // within half a bin of it.
    constexpr int mostBins = static_cast<int> (reach) + 1;
    float scale[mostBins];
    // sin (pi (k - centre)) changes only its sign from bin to bin: one sine serves the lobe.
    const double sineAtPeak = std::sin (pi * (peak - centre));
    const double sine = (from - peak) % 2 == 0 ? sineAtPeak : -sineAtPeak;
    const double atPeak = hannLobe (peak - centre, sineAtPeak);
    to = std::min (to, from + mostBins);
    for (int k = from; k < to; ++k)
        scale[k - from] = static_cast<float> (hannLobe (k - centre, (k - from) % 2 == 0 ? sine : -sine) / atPeak);
    for (int c = 0; c < channelCount; ++c)
    {
        const auto offset = static_cast<std::size_t> (c) * stride;
        const auto atPeakBin = spectra.data()[offset + static_cast<std::size_t> (peak)];
        auto* own = owned.data() + offset;
        auto* lobe = lobes.data() + offset;
        for (int k = from; k < to; ++k)
        {
            const auto model = atPeakBin * scale[k - from];
            own[k] -= model;
            lobe[k] = model;
        }
    }
    return to - from;
}
} // namespace spectral
