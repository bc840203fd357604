#pragma once

#include "engine/stretch/RealFft.h"
#include "engine/stretch/SpectralPeaks.h"

#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

namespace spectral
{
// Two partials closer than a window's main lobe is wide share the bins between them, and a
// region moves each bin with its own peak. Under a pitch change the neighbour's share then lands
// at the wrong distance: raised an octave, a 100 Hz tone (three short-frame bins between
// partials) put a copy of each partial at its neighbour's move, 15 to 20 dB under it, into the
// gaps of the harmonic series. Under a stretch the share turns with the wrong phase.
//
// So each steady partial's lobe is modelled from its peak bin and its position, with the
// closed-form transform of the Hann analysis window of a zero-phase frame, and taken out of the
// neighbouring region's bins within reach of it. Those bins then move with the neighbour
// without it; the lobe moves with its own peak. A peak counts as a steady partial where its
// position from the magnitudes agrees with its frequency from the phase advance.
class NeighbourLobes
{
public:
    // How far from a partial its lobe is modelled, in bins: the main lobe and the first
    // sidelobe. With two, a low gliding tone raised an octave came out 0.244 dB from the ideal
    // against 0.231 with three; four did no better.
    static constexpr double reach = 3.0;
    // Largest disagreement, in bins, between the two positions of a steady partial.
    static constexpr double steadyAgreement = 0.3;
    // Largest difference between a peak's smaller neighbour, relative to it, and a Hann lobe's.
    static constexpr double lobeShapeTolerance = 0.15;

    // Sizes the buffers for spectra of channels x stride complex values; may allocate.
    void prepare (int bins, int channels, std::size_t stride, int mostPeaks);

    // Splits the bins at every boundary between two regions whose peaks are both steady partials.
    // power is the spectra's summed power by bin, frequency the phase-derived frequency in bins
    // at each peak. Returns whether any bin was split; only then do own() and lent() hold
    // anything.
    bool separate (const SpectralPeaks& peaks, const float* power, const float* frequency, FftBuffer<std::complex<float>>& spectra) noexcept;

    // The spectra less the lobes lent away.
    FftBuffer<std::complex<float>>& own() noexcept { return owned; }
    // Each peak's lobe in the bins it was taken from: peak i's in [regionStart (i) - lentBelow (i),
    // regionStart (i)) and [regionEnd (i), regionEnd (i) + lentAbove (i)). Other bins are stale.
    FftBuffer<std::complex<float>>& lent() noexcept { return lobes; }
    int lentBelow (int peakIndex) const noexcept { return below[static_cast<std::size_t> (peakIndex)]; }
    int lentAbove (int peakIndex) const noexcept { return above[static_cast<std::size_t> (peakIndex)]; }

    // The Hann window's transform at x bins from a partial, 1 at the partial.
    static double hannLobe (double x) noexcept;
    // The same, given sin (pi x).
    static double hannLobe (double x, double sineOfPiX) noexcept;
    // A partial's position in bins from the magnitudes around its peak, exact for one
    // stationary partial under a Hann window; none where they do not have a Hann lobe's shape.
    static std::optional<double> fitLobe (const float* power, int bins, int peak) noexcept;

private:
    // Moves the lobe of the partial at centre, whose peak bin is peak, in bins [from, to) from
    // own() to lent(); returns how many bins it moved.
    int lend (FftBuffer<std::complex<float>>& spectra, int peak, double centre, int from, int to) noexcept;

    int binCount = 0;
    int channelCount = 0;
    std::size_t stride = 0;
    FftBuffer<std::complex<float>> owned, lobes;
    std::vector<int> below, above;
    std::vector<double> centres; // by peak; negative where the peak is no steady partial
};
} // namespace spectral
