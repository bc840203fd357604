#include "engine/stretch/SpectralPeaks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
struct PeakCase
{
    const char* name;
    std::vector<float> power;
    std::vector<int> peaks;
    std::vector<int> regionStarts;
};

// The spectrum's first two and last two bins compare with bins outside it, which count as
// silent; every other bin compares with its neighbours only.
const PeakCase peakCases[] = {
    { "silence", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, {}, {} },
    { "one bin", { 1.0f }, { 0 }, { 0 } },
    { "rising pair", { 1.0f, 2.0f }, { 1 }, { 0 } },
    { "both edges", { 3.0f, 1.0f, 0.0f, 0.0f, 5.0f }, { 0, 4 }, { 0, 2 } },
    { "second and last but one bins", { 1.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 6.0f, 2.0f }, { 1, 6 }, { 0, 2 } },
    { "plateau gives its leftmost bin", { 0.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f }, { 1 }, { 0 } },
    { "a bin lower than the one two to its left is no peak", { 0.0f, 5.0f, 0.0f, 4.0f, 0.0f, 0.0f }, { 1 }, { 0 } },
    { "inner peaks split at the lowest bin between", { 0.0f, 0.0f, 5.0f, 1.0f, 0.5f, 0.5f, 1.0f, 6.0f, 0.0f, 0.0f }, { 2, 7 }, { 0, 4 } },
    { "a peak in every third bin, as many as there can be", { 2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 2.0f }, { 0, 3, 6 }, { 0, 1, 4 } },
};

TEST (SpectralPeaks, FindsPeaksAndRegionsUpToTheSpectrumsEdges)
{
    for (const auto& c : peakCases)
    {
        spectral::SpectralPeaks peaks;
        const auto bins = static_cast<int> (c.power.size());
        peaks.setBins (bins);
        ASSERT_EQ (peaks.find (c.power.data()), static_cast<int> (c.peaks.size())) << c.name;
        for (int i = 0; i < peaks.count(); ++i)
        {
            const auto index = static_cast<std::size_t> (i);
            EXPECT_EQ (peaks.peak (i), c.peaks[index]) << c.name << ", peak " << i;
            EXPECT_EQ (peaks.regionStart (i), c.regionStarts[index]) << c.name << ", peak " << i;
            EXPECT_EQ (peaks.regionEnd (i), i + 1 < peaks.count() ? c.regionStarts[index + 1] : bins) << c.name << ", peak " << i;
        }
        // Every bin lies in the region of one peak, if there is any.
        for (int bin = 0; bin < bins; ++bin)
        {
            int owner = -1;
            for (int i = 0; i < static_cast<int> (c.peaks.size()); ++i)
                owner = bin >= c.regionStarts[static_cast<std::size_t> (i)] ? i : owner;
            EXPECT_EQ (peaks.regionOf (bin), owner) << c.name << ", bin " << bin;
        }
    }
}

// A long spectrum takes the side-by-side path through every bin: of coarse random levels, so that
// plateaus and silent bins turn up between the peaks, it must give what the rule gives bin by bin.
TEST (SpectralPeaks, FindsTheSamePeaksInALongSpectrumAsTheRuleDoes)
{
    constexpr int bins = 1001;
    std::minstd_rand random (7);
    std::uniform_int_distribution<int> level (0, 4);
    std::vector<float> power (bins);
    for (auto& p : power)
        p = static_cast<float> (level (random));
    const auto at = [&] (int k) { return k >= 0 && k < bins ? power[static_cast<std::size_t> (k)] : 0.0f; };
    std::vector<int> expected;
    for (int k = 0; k < bins; ++k)
        if (at (k) > 0.0f && at (k) > at (k - 1) && at (k) > at (k - 2) && at (k) >= at (k + 1) && at (k) >= at (k + 2))
            expected.push_back (k);

    spectral::SpectralPeaks peaks;
    peaks.setBins (bins);
    ASSERT_EQ (peaks.find (power.data()), static_cast<int> (expected.size()));
    ASSERT_GT (expected.size(), 100u);
    for (int i = 0; i < peaks.count(); ++i)
        EXPECT_EQ (peaks.peak (i), expected[static_cast<std::size_t> (i)]) << "peak " << i;
    // Among this many regions the search for a bin's region halves many times.
    for (int bin = 0, owner = 0; bin < bins; ++bin)
    {
        while (owner + 1 < peaks.count() && peaks.regionStart (owner + 1) <= bin)
            ++owner;
        EXPECT_EQ (peaks.regionOf (bin), owner) << "bin " << bin;
    }
}
} // namespace
