#pragma once

#include "engine/output/BoxFilter.h"

#include <array>

// Three moving averages in series: a smooth, symmetric, non-negative kernel whose impulse
// response is exactly as long as asked for, so a gain smoothed by it is fully in place after
// exactly that many samples.
class BoxStackFilter
{
public:
    static constexpr int layerCount = 3;

    // The layers' shares of the total length. Unequal boxes put their spectral nulls in
    // different places, which keeps the kernel's side lobes lower than equal boxes would.
    static constexpr std::array<double, layerCount> layerShares { 0.404078562416, 0.334851475794, 0.261069961789 };

    // Box lengths whose cascade has an impulse response of exactly impulseSamples samples
    // (at least one). Each layer gets its share rounded down, at least one sample; what the
    // rounding left over goes to the layers in order, one sample each.
    static std::array<int, layerCount> layerLengths (int impulseSamples) noexcept;

    // Allocates. Starts settled at 0.
    void resize (int impulseSamples);

    // As if only `value` had ever been seen.
    void settle (double value) noexcept;

    double process (double value) noexcept;

    int impulseSamples() const noexcept;

private:
    std::array<BoxFilter, layerCount> layers;
};
