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
} // namespace spectral
