#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

namespace spectral
{
// The angle of z in (-pi, pi], as std::atan2 (z.imag(), z.real()) gives it, to within 4e-8 rad
// (the library's float atan2 rounds to 1.2e-7 near pi); inline, where the library's is a call
// that costs more than everything else done per peak. The arctangent of the smaller over the
// larger component comes from the odd polynomial of Abramowitz and Stegun 4.4.49; the octant
// puts it in place.
inline double phaseAngle (std::complex<float> z) noexcept
{
    constexpr double halfPi = 1.5707963267948966192313216916398;
    constexpr double pi = 2.0 * halfPi;
    constexpr double coefficients[] = { -0.0040540580, 0.0218612288, -0.0559098861, 0.0964200441,
                                        -0.1390853351, 0.1994653599, -0.3332985605, 0.9999993329 };
    const double x = std::abs (static_cast<double> (z.real()));
    const double y = std::abs (static_cast<double> (z.imag()));
    const double larger = std::max (x, y);
    const double t = larger > 0.0 ? std::min (x, y) / larger : 0.0;
    const double t2 = t * t;
    double series = 0.0;
    for (const double c : coefficients)
        series = series * t2 + c;
    double angle = series * t;
    angle = y > x ? halfPi - angle : angle;
    angle = std::signbit (z.real()) ? pi - angle : angle;
    return std::copysign (angle, static_cast<double> (z.imag()));
}

// cos (angle) + i sin (angle) for an angle in [-pi, pi], to within float rounding; inline, where
// the library's sincosf is a call that costs more than the rest of a bin's phase advance. The
// angle is taken to within an eighth of a turn of a multiple of a quarter turn, where the Taylor
// series to the 9th and 10th powers are exact to 2e-9; at 0 the phasor is exactly 1. Nothing in
// it branches or calls: the nearest quarter comes from adding and taking away 1.5 * 2^23, which
// rounds to the nearest whole as nearbyint does without its call, and the quarter turn is made
// by swapping and negating by selection, since a run of random phases would mispredict a switch.
inline std::complex<float> unitPhasor (float angle) noexcept
{
    constexpr float quarterTurn = 1.57079632679489661923f;
    constexpr float rounder = 12582912.0f;
    const float quarters = (angle * (1.0f / quarterTurn) + rounder) - rounder;
    const float r = angle - quarters * quarterTurn;
    const float r2 = r * r;
    const float sine = r * (1.0f + r2 * (-1.0f / 6.0f + r2 * (1.0f / 120.0f + r2 * (-1.0f / 5040.0f + r2 * (1.0f / 362880.0f)))));
    const float cosine = 1.0f + r2 * (-0.5f + r2 * (1.0f / 24.0f + r2 * (-1.0f / 720.0f + r2 * (1.0f / 40320.0f + r2 * (-1.0f / 3628800.0f)))));
    // Turned by quarter q: (cos, sin), (-sin, cos), (-cos, -sin), (sin, -cos).
    const int quarter = static_cast<int> (quarters) & 3;
    const bool odd = (quarter & 1) != 0;
    const float real = odd ? sine : cosine;
    const float imag = odd ? cosine : sine;
    return { quarter == 1 || quarter == 2 ? -real : real, quarter >= 2 ? -imag : imag };
}
} // namespace spectral
