#pragma once

#include <cstdint>
#include <vector>

namespace spectral
{
// Splits a power spectrum into regions, one per spectral peak: a peak owns the bins down to the
// lowest point between it and each neighbouring peak. Phase locking moves every region as a
// whole, so a partial keeps the shape of its main lobe.
class SpectralPeaks
{
public:
    void setBins (int bins);

    // A peak needs two lower bins on its left, so at most one bin in three is a peak; find
    // writes one slot past the last peak.
    static int mostPeaks (int bins) noexcept { return bins / 3 + 2; }

    // A partial is followed from one frame to the next over at most two semitones (this share of
    // its frequency, 2^(2/12) - 1), more than a wide vibrato moves in one interval. A previous
    // peak further away is another component: in noise, where peaks lie close and come and go,
    // following those put low noise into the wrong bands (pink noise at ratio 2 and +12 st:
    // colour error 3.7 -> 6.0 dB).
    static constexpr double followRange = 0.1225;

    // Returns the number of peaks; a spectrum with any energy has at least one.
    int find (const float* power) noexcept;

    int count() const noexcept { return peakCount; }
    int peak (int index) const noexcept { return peaks[static_cast<std::size_t> (index)]; }
    // Bins [regionStart(i), regionEnd(i)) belong to peak i.
    int regionStart (int index) const noexcept { return starts[static_cast<std::size_t> (index)]; }
    int regionEnd (int index) const noexcept;
    // The peak whose region holds bin (the regions cover every bin); -1 without peaks.
    int regionOf (int bin) const noexcept;

private:
    int binCount = 0;
    int peakCount = 0;
    std::vector<int> peaks;
    std::vector<int> starts;
    std::vector<std::uint8_t> peakFlags; // by bin, while find runs
};
} // namespace spectral
