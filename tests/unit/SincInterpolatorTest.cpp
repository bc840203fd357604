#include "engine/stretch/SincInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> sineAt (double cyclesPerSample, int length)
{
    std::vector<float> x (static_cast<std::size_t> (length));
    for (int n = 0; n < length; ++n)
        x[static_cast<std::size_t> (n)] = static_cast<float> (std::sin (2.0 * pi * cyclesPerSample * n + 0.3));
    return x;
}
} // namespace

TEST (SincInterpolator, ReadsWholePositionsAsTheSamplesThemselves)
{
    const spectral::SincInterpolator interpolator;
    const auto x = sineAt (0.137, 64);
    for (int n = 0; n < 64; ++n)
        EXPECT_FLOAT_EQ (interpolator.at (x.data(), 64, n), x[static_cast<std::size_t> (n)]) << n;
}

TEST (SincInterpolator, ReadsBetweenSamplesAsTheBandLimitedSignal)
{
    // Error against the sine itself in dB of the sine's level, away from the ends, where the
    // kernel has all its samples: at positions that step through every fraction, and at quarter
    // positions, which fall on the kernel's tabulated phases.
    struct Case { double cyclesPerSample; double errorDb; };
    const spectral::SincInterpolator interpolator;
    for (const double step : { 0.6180339887, 0.25 })
        for (const auto& c : { Case { 0.01, -90.0 }, Case { 0.1, -90.0 }, Case { 0.3, -80.0 }, Case { 0.4, -60.0 } })
        {
            const int length = 4096;
            const auto x = sineAt (c.cyclesPerSample, length);
            double error = 0.0, level = 0.0;
            for (double position = 100.0; position < length - 100.0; position += step)
            {
                const double exact = std::sin (2.0 * pi * c.cyclesPerSample * position + 0.3);
                const double difference = interpolator.at (x.data(), length, position) - exact;
                error += difference * difference;
                level += exact * exact;
            }
            const double errorDb = 10.0 * std::log10 (error / level);
            EXPECT_LT (errorDb, c.errorDb) << c.cyclesPerSample << " cycles per sample, step " << step;
        }
}

TEST (SincInterpolator, ReadsSilenceBeyondTheBlock)
{
    const spectral::SincInterpolator interpolator;
    const std::vector<float> ones (32, 1.0f);
    EXPECT_EQ (interpolator.at (ones.data(), 32, -spectral::SincInterpolator::halfTaps - 0.5), 0.0f);
    EXPECT_EQ (interpolator.at (ones.data(), 32, 32 + spectral::SincInterpolator::halfTaps - 0.5), 0.0f);
    EXPECT_NEAR (interpolator.at (ones.data(), 32, 15.5), 1.0f, 0.01f);
}

TEST (SincInterpolator, ReadsARowAsItReadsEachPosition)
{
    // Steps on a grid (half speed, a quarter, three quarters, whole samples) take the run
    // paths, others the reads that blend their own weights (a third lands on whole samples);
    // starts before, near and past the block's ends put reads at the edges, and the short
    // ranges leave fewer reads than are taken side by side.
    const spectral::SincInterpolator interpolator;
    const int length = 300;
    const auto x = sineAt (0.0731, length);
    struct Range { int from, to; };
    for (const double step : { 0.5, 0.25, 0.75, 1.0, 1.5, 0.6180339887, 0.7491535384, 1.0 / 3.0 })
        for (const double start : { -40.0, -3.5, 0.0, 7.25, 12.5, 100.125, 0.3, 250.5 })
            for (const auto range : { Range { 0, 400 }, Range { 5, 12 }, Range { 17, 18 }, Range { 3, 3 } })
            {
                std::vector<float> out (400, -7.0f);
                interpolator.read (x.data(), length, start, step, range.from, range.to, out.data());
                for (int n = 0; n < 400; ++n)
                {
                    const float expected = n >= range.from && n < range.to ? interpolator.at (x.data(), length, start + n * step) : -7.0f;
                    ASSERT_EQ (out[static_cast<std::size_t> (n)], expected) << "step " << step << ", start " << start << ", read " << n;
                }
            }
}
