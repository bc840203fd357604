#pragma once

// Measurements on rendered output shared by the whole-plug-in render tests.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace rendertest
{
// The largest absolute difference between neighbouring samples in [from, to): a click shows
// as a step larger than those of the steady signal around it.
inline float largestStep (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    float step = 0.0f;
    for (auto i = from + 1; i < to; ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}

inline float peakOf (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    for (auto i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}
} // namespace rendertest
