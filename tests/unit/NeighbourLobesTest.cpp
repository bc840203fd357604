#include "engine/stretch/NeighbourLobes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <tuple>
#include <vector>

namespace
{
constexpr int frameSize = 1024;
constexpr int bins = frameSize / 2 + 1;
constexpr std::size_t stride = 520; // bins rounded up, as the stretcher lays its spectra out
constexpr double pi = 3.14159265358979323846;

struct Partial
{
    double bin;
    double amplitude;
    double phase;
};

// The spectrum of a Hann-windowed frame turned so that its centre is sample 0, as the stretcher
// analyses.
std::vector<std::complex<float>> zeroPhaseSpectrum (const std::vector<Partial>& partials)
{
    spectral::RealFft fft;
    fft.setSize (frameSize);
    spectral::FftBuffer<float> frame;
    spectral::FftBuffer<std::complex<float>> spectrum;
    frame.resize (frameSize);
    spectrum.resize (bins);
    for (int n = 0; n < frameSize; ++n)
    {
        double x = 0.0;
        for (const auto& p : partials)
            x += p.amplitude * std::cos (2.0 * pi * p.bin * (n - frameSize / 2) / frameSize + p.phase);
        const double window = 0.5 - 0.5 * std::cos (2.0 * pi * n / frameSize);
        frame.data()[(n + frameSize / 2) % frameSize] = static_cast<float> (window * x);
    }
    fft.forward (frame.data(), spectrum.data());
    return { spectrum.data(), spectrum.data() + bins };
}

// A frame of partials as the stretcher sees it: spectrum, power and peaks.
struct AnalysedFrame
{
    explicit AnalysedFrame (const std::vector<Partial>& partials) : values (zeroPhaseSpectrum (partials)), power (bins)
    {
        spectra.resize (stride);
        for (int k = 0; k < bins; ++k)
        {
            spectra.data()[k] = values[static_cast<std::size_t> (k)];
            power[static_cast<std::size_t> (k)] = std::norm (values[static_cast<std::size_t> (k)]);
        }
        peaks.setBins (bins);
        peaks.find (power.data());
    }

    // What the phase advance measures at each peak: the frequency of the nearest partial, which
    // a sidelobe's peak follows too.
    std::vector<float> phaseFrequencies (const std::vector<Partial>& partials) const
    {
        std::vector<float> frequency (bins, 0.0f);
        for (int i = 0; i < peaks.count(); ++i)
        {
            const int peak = peaks.peak (i);
            double nearest = partials.front().bin;
            for (const auto& p : partials)
                nearest = std::abs (p.bin - peak) < std::abs (nearest - peak) ? p.bin : nearest;
            frequency[static_cast<std::size_t> (peak)] = static_cast<float> (nearest);
        }
        return frequency;
    }

    int peakIndexNear (double bin) const
    {
        for (int i = 0; i < peaks.count(); ++i)
            if (std::abs (peaks.peak (i) - bin) < 1.0)
                return i;
        return -1;
    }

    std::vector<std::complex<float>> values;
    std::vector<float> power;
    spectral::FftBuffer<std::complex<float>> spectra;
    spectral::SpectralPeaks peaks;
};

double energy (const std::vector<std::complex<float>>& a, const std::vector<std::complex<float>>& b, int from, int to)
{
    double sum = 0.0;
    for (int k = from; k < to; ++k)
        sum += std::norm (a[static_cast<std::size_t> (k)] - b[static_cast<std::size_t> (k)]);
    return sum;
}

TEST (NeighbourLobes, PlacesAPartialFromItsLobeAndRefusesOtherShapes)
{
    for (const double offset : { -0.5, -0.31, -0.1, 0.0, 0.07, 0.25, 0.44 })
    {
        const AnalysedFrame frame ({ { 200.0 + offset, 1.0, 0.3 } });
        const int peak = offset < -0.5 + 1.0e-9 ? 199 : 200;
        const auto centre = spectral::NeighbourLobes::fitLobe (frame.power.data(), bins, peak);
        ASSERT_TRUE (centre.has_value()) << offset;
        EXPECT_NEAR (*centre, 200.0 + offset, 0.01) << offset;
    }
    // Peaks of noise: a broad top, and a lone bin.
    for (const auto& power : { std::vector<float> { 0.64f, 1.0f, 0.64f }, std::vector<float> { 1.0e-4f, 1.0f, 1.0e-4f } })
        EXPECT_FALSE (spectral::NeighbourLobes::fitLobe (power.data(), 3, 1).has_value()) << power[0];
}

TEST (NeighbourLobes, PartsTwoCloseSteadyPartialsBetweenTheirPeaks)
{
    // Two partials 2.6 to 4.1 bins apart, either one the louder. Each one's bins, with what it
    // was lent and less what it lent, must come within -33 dB of what it alone puts into the
    // frame: left as they lie, its neighbour's lobe leaves them 18 to 35 dB off. What stays is
    // each lobe's far sidelobes and its share of the other's peak bin, about -40 dB.
    struct Case { double lower, upper, lowerAmplitude, upperAmplitude; };
    for (const auto& c : { Case { 100.2, 103.5, 0.7, 1.0 }, Case { 100.45, 103.05, 1.0, 1.0 }, Case { 100.3, 103.4, 1.0, 0.9 },
                           Case { 100.1, 104.2, 1.0, 0.5 } })
    {
        const Partial lower { c.lower, c.lowerAmplitude, 0.4 };
        const Partial upper { c.upper, c.upperAmplitude, -2.1 };
        AnalysedFrame frame ({ lower, upper });
        const auto& both = frame.values;
        const auto lowerAlone = zeroPhaseSpectrum ({ lower });
        const auto upperAlone = zeroPhaseSpectrum ({ upper });
        const auto& peaks = frame.peaks;
        const int first = frame.peakIndexNear (c.lower); // the peak index of the lower partial
        ASSERT_TRUE (first >= 0 && frame.peakIndexNear (c.upper) == first + 1) << c.lower << ", " << c.upper;

        spectral::NeighbourLobes lobes;
        lobes.prepare (bins, 1, stride, spectral::SpectralPeaks::mostPeaks (bins));
        ASSERT_TRUE (lobes.separate (peaks, frame.power.data(), frame.phaseFrequencies ({ lower, upper }).data(), frame.spectra)) << c.lower << ", " << c.upper;

        const int from = peaks.regionStart (first);
        const int boundary = peaks.regionStart (first + 1);
        const int to = peaks.regionEnd (first + 1);
        const auto* own = lobes.own().data();
        const auto* lent = lobes.lent().data();
        std::vector<std::complex<float>> lowerParted (bins), upperParted (bins), lowerKept (bins), upperKept (bins);
        for (int k = from; k < to; ++k)
        {
            const auto bin = static_cast<std::size_t> (k);
            const bool lentUp = k >= boundary && k < boundary + lobes.lentAbove (first);
            const bool lentDown = k < boundary && k >= boundary - lobes.lentBelow (first + 1);
            lowerParted[bin] = k < boundary ? own[k] : lentUp ? lent[k] : std::complex<float> {};
            upperParted[bin] = k >= boundary ? own[k] : lentDown ? lent[k] : std::complex<float> {};
            (k < boundary ? lowerKept : upperKept)[bin] = both[bin];
        }

        const std::vector<std::complex<float>> silence (bins);
        for (const auto& [name, parted, kept, alone] : { std::tuple { "lower", &lowerParted, &lowerKept, &lowerAlone },
                                                          std::tuple { "upper", &upperParted, &upperKept, &upperAlone } })
        {
            const double whole = energy (*alone, silence, from, to);
            const double before = 10.0 * std::log10 (energy (*kept, *alone, from, to) / whole);
            const double after = 10.0 * std::log10 (energy (*parted, *alone, from, to) / whole);
            EXPECT_LT (after, -33.0) << name << " partial, " << c.lower << " and " << c.upper;
            EXPECT_LT (after, before - 9.0) << name << " partial, " << c.lower << " and " << c.upper;
        }
    }
}

TEST (NeighbourLobes, LeavesAPeakWhosePhaseDisagreesAsItIs)
{
    // Over noise a peak's phase advance says nothing of where its magnitudes put it.
    const std::vector<Partial> partials { { 100.2, 1.0, 0.0 }, { 103.5, 1.0, 1.0 } };
    AnalysedFrame frame (partials);
    auto frequency = frame.phaseFrequencies (partials);
    spectral::NeighbourLobes lobes;
    lobes.prepare (bins, 1, stride, spectral::SpectralPeaks::mostPeaks (bins));
    ASSERT_TRUE (lobes.separate (frame.peaks, frame.power.data(), frequency.data(), frame.spectra));
    frequency[static_cast<std::size_t> (frame.peaks.peak (frame.peakIndexNear (100.2)))] += 0.5f;
    EXPECT_FALSE (lobes.separate (frame.peaks, frame.power.data(), frequency.data(), frame.spectra));
}
} // namespace
