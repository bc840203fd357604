#include "engine/stretch/LowerBandPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
using spectral::FrequencyMap;
using spectral::LowerBandPlan;

constexpr int bins = 1025;
constexpr double nominalSplit = 200.0; // output bins
constexpr double floorShare = 0.25;
constexpr int spacing = 17;

// A harmonic tone's power spectrum: a three-bin lobe at every multiple of the fundamental.
struct HarmonicSpectrum
{
    explicit HarmonicSpectrum (double fundamentalBin) : power (bins, 0.0f)
    {
        for (double partial = fundamentalBin; partial < bins - 2; partial += fundamentalBin)
        {
            const auto bin = static_cast<std::size_t> (std::lround (partial));
            power[bin] = 1.0f;
            power[bin - 1] = power[bin + 1] = 0.25f;
        }
        peaks.setBins (bins);
        peaks.find (power.data());
    }

    std::vector<float> power;
    spectral::SpectralPeaks peaks;
};

FrequencyMap transposed (double multiplier)
{
    return { multiplier, static_cast<double> (bins) };
}

LowerBandPlan configuredPlan (int lead, int tail)
{
    LowerBandPlan plan;
    plan.configure (floorShare, spacing, lead, tail);
    return plan;
}

// Plans the frames of a spectrum each, in turn; returns the split reported after the last.
double reportedAfter (LowerBandPlan& plan, std::initializer_list<const HarmonicSpectrum*> frames, FrequencyMap map,
                      bool upperHandedOver = true)
{
    for (const auto* frame : frames)
    {
        plan.startFrame();
        plan.plan (frame->peaks, frame->power, map, nominalSplit, upperHandedOver);
    }
    return plan.reportedSplit();
}

struct PlanCase
{
    const char* name;
    double fundamentalBin; // as played
    double multiplier;
    bool upperHandedOver;
    bool leavesBand;
};

TEST (LowerBandPlan, LeavesTheBandOnlyWherePartialsLieApartAsPlayedAndAsPutOut)
{
    const PlanCase cases[] = {
        { "a voice's harmonics", 24.0, 1.0, true, true },
        { "harmonics too close for the short frame", 10.0, 1.0, true, false },
        { "a voice lowered an octave lands too close", 24.0, 0.5, true, false },
        { "a higher voice lowered an octave stays apart", 48.0, 0.5, true, true },
        { "raised an octave, partials apart enough unmoved are too close", 20.0, 2.0, true, false },
        { "raised an octave, partials further apart", 26.0, 2.0, true, true },
        { "the upper band kept as well", 24.0, 1.0, false, false },
    };
    for (const auto& c : cases)
    {
        const HarmonicSpectrum spectrum (c.fundamentalBin);
        auto plan = configuredPlan (1, 1);
        const double split = reportedAfter (plan, { &spectrum, &spectrum, &spectrum }, transposed (c.multiplier), c.upperHandedOver);
        EXPECT_EQ (split > 0.0, c.leavesBand) << c.name;
        if (split <= 0.0)
            continue;
        // The split lies under the lowest partial of the band, above the floor and below the usual
        // split's range, within half an octave of its partial and above the partial below it.
        double lowest = c.fundamentalBin * c.multiplier;
        while (lowest < floorShare * nominalSplit)
            lowest += c.fundamentalBin * c.multiplier;
        EXPECT_LT (split, lowest) << c.name;
        EXPECT_GE (split, lowest / std::sqrt (2.0) - 1.0e-9) << c.name;
        EXPECT_GT (split, lowest - c.fundamentalBin * c.multiplier) << c.name;
        EXPECT_LT (split, nominalSplit / std::sqrt (2.0)) << c.name;
    }
}

TEST (LowerBandPlan, WaitsForTheSameLowestPartialThreeFramesInARow)
{
    // As a note starts, its fundamental may come after its harmonics: a band planned under the
    // first lowest partial would leave the fundamental to the long frame for the whole note.
    const HarmonicSpectrum voice (24.0), higherVoice (30.0);
    const auto map = transposed (1.0);
    auto plan = configuredPlan (1, 1);
    EXPECT_EQ (reportedAfter (plan, { &voice, &voice }, map), 0.0);
    EXPECT_EQ (reportedAfter (plan, { &higherVoice, &voice, &higherVoice, &voice }, map), 0.0);
    EXPECT_GT (reportedAfter (plan, { &voice, &voice }, map), 0.0);
}

TEST (LowerBandPlan, FramesUseThePlanLeadFramesLaterAndItStaysReportedUntilTheTailHasSounded)
{
    constexpr int lead = 3, tail = 5;
    auto plan = configuredPlan (lead, tail);
    const HarmonicSpectrum apart (24.0), crowded (8.0);
    const auto map = transposed (1.0);

    std::vector<double> used, reported;
    for (int frame = 0; frame < 60; ++frame)
    {
        used.push_back (plan.startFrame());
        plan.plan (frame < 20 ? apart.peaks : crowded.peaks, frame < 20 ? apart.power : crowded.power, map, nominalSplit, true);
        reported.push_back (plan.reportedSplit());
    }

    // Planned in the third frame, the band is left out lead frames later, and never before.
    constexpr int planned = 2;
    EXPECT_EQ (reported[planned - 1], 0.0);
    EXPECT_GT (reported[planned], 0.0);
    for (int frame = 0; frame < planned + lead; ++frame)
        EXPECT_EQ (used[static_cast<std::size_t> (frame)], 0.0) << frame;
    EXPECT_GT (used[planned + lead], 0.0);

    // Every frame that leaves the band out does so while it is reported; once the partials
    // crowd, the band comes back, and stays reported for the tail after the last frame left it.
    int lastUse = -1;
    for (int frame = 0; frame < 60; ++frame)
        if (used[static_cast<std::size_t> (frame)] > 0.0)
        {
            EXPECT_GT (reported[static_cast<std::size_t> (frame)], 0.0) << frame;
            lastUse = frame;
        }
    ASSERT_GE (lastUse, 20 + lead - 1);
    ASSERT_LT (lastUse + tail, 60);
    for (int frame = lastUse; frame < lastUse + tail; ++frame)
        EXPECT_GT (reported[static_cast<std::size_t> (frame)], 0.0) << frame;
    EXPECT_EQ (reported[static_cast<std::size_t> (lastUse + tail)], 0.0);
}

TEST (LowerBandPlan, TheSplitFollowsAGlidingPartialAndDropKeepsTheBandFromTheNextFrame)
{
    auto plan = configuredPlan (2, 4);
    const auto map = transposed (1.0);
    double fundamental = 24.0;
    for (int frame = 0; frame < 30; ++frame, fundamental *= 1.01)
    {
        const HarmonicSpectrum spectrum (fundamental);
        plan.startFrame();
        plan.plan (spectrum.peaks, spectrum.power, map, nominalSplit, true);
        if (frame < 2)
            continue;
        // The band's lowest partial is the third harmonic throughout (74 bins rising to 95).
        const double partial = std::round (3.0 * fundamental);
        ASSERT_GT (plan.reportedSplit(), 0.0) << frame;
        EXPECT_LT (plan.reportedSplit(), partial) << frame;
        EXPECT_GT (plan.reportedSplit(), 2.0 * fundamental) << frame;
    }

    plan.drop();
    EXPECT_EQ (plan.startFrame(), 0.0);
    EXPECT_EQ (plan.startFrame(), 0.0);
}
} // namespace
