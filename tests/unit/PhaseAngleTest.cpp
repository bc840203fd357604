/*
 * Sweeps phaseAngle and unitPhasor round the whole circle and holds them to the standard library's
 * double-precision results. Each sweep keeps its worst error and checks it once at the end, so a
 * failure gives the size but not the angle. Signed zeros, the axes and extreme ratios are checked
 * one by one.
 */
#include "engine/stretch/PhaseAngle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
double exactAngle (std::complex<float> z)
{
    return std::atan2 (static_cast<double> (z.imag()), static_cast<double> (z.real()));
}

TEST (PhaseAngle, FollowsTheExactAngleAllRoundTheCircleAtAnyMagnitude)
{
    double worst = 0.0;
    // Squares of the smallest and largest magnitudes, 1e-60 and 1e60, would leave float's range.
    for (const float magnitude : { 1.0e-30f, 1.0e-3f, 1.0f, 1.0e6f, 1.0e30f })
        for (int step = 0; step < 100000; ++step)
        {
            const double turn = 6.283185307179586 * (step / 100000.0 - 0.5);
            const std::complex<float> z (magnitude * static_cast<float> (std::cos (turn)), magnitude * static_cast<float> (std::sin (turn)));
            worst = std::max (worst, std::abs (spectral::phaseAngle (z) - exactAngle (z)));
        }
    // A float near pi can be off by 1.2e-7, so this bound asks for an angle finer than float.
    EXPECT_LT (worst, 4.0e-8);
}

TEST (PhaseAngle, AxesAndSignedZerosGiveTheLibrarysAngles)
{
    // The signs of zero matter: the first three give 0, pi and -pi.
    const std::complex<float> cases[] = { { 0.0f, 0.0f }, { -0.0f, 0.0f }, { -0.0f, -0.0f }, { 2.0f, 0.0f }, { -2.0f, 0.0f },
                                          { -2.0f, -0.0f }, { 0.0f, 3.0f }, { 0.0f, -3.0f }, { 1.0e-45f, 1.0f }, { 3.0e38f, -3.0e38f } };
    for (const auto z : cases)
        EXPECT_NEAR (spectral::phaseAngle (z), exactAngle (z), 4.0e-8) << z.real() << ", " << z.imag();
}

TEST (PhaseAngle, UnitPhasorFollowsTheExactOneAllRoundTheCircle)
{
    double worst = 0.0;
    for (int step = 0; step <= 200000; ++step)
    {
        // Runs from -pi to pi with both ends included, as step reaches 200000.
        const float angle = static_cast<float> (3.141592653589793 * (step / 100000.0 - 1.0));
        const auto phasor = spectral::unitPhasor (angle);
        worst = std::max ({ worst, std::abs (phasor.real() - std::cos (static_cast<double> (angle))),
                            std::abs (phasor.imag() - std::sin (static_cast<double> (angle))) });
    }
    EXPECT_LT (worst, 3.0e-7);
    // An unturned bin stays exactly as it was.
    EXPECT_EQ (spectral::unitPhasor (0.0f), std::complex<float> (1.0f, 0.0f));
}
} // namespace
