#pragma once

#include <cmath>

namespace spectral
{
// Copies count samples, infinities and NaNs as silence. Whole groups of eight go through a loop
// of fixed length, which the compiler vectorises; a running loop of unknown length it would not.
inline void copyFinite (const float* from, float* to, int count) noexcept
{
    constexpr int lanes = 8;
    const auto finite = [] (float x) { return std::isfinite (x) ? x : 0.0f; };
    int n = 0;
    for (; n + lanes <= count; n += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            to[n + lane] = finite (from[n + lane]);
    for (; n < count; ++n)
        to[n] = finite (from[n]);
}
} // namespace spectral
