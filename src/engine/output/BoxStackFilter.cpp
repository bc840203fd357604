/*
 * Splits a wanted impulse length into three box lengths and runs each value through the boxes in
 * series, the output of one feeding the next.
 */
#include "engine/output/BoxStackFilter.h"

#include <algorithm>
#include <cmath>

std::array<int, BoxStackFilter::layerCount> BoxStackFilter::layerLengths (int impulseSamples) noexcept
{
    // Each box of length n widens the cascade's impulse response by n - 1 samples.
    const auto totalBoxLength = std::max (1, impulseSamples) + layerCount - 1;

    std::array<int, layerCount> lengths {};
    auto assigned = 0;

    for (auto i = 0; i < layerCount; ++i)
    {
        lengths[(size_t) i] = std::max (1, (int) std::floor (layerShares[(size_t) i] * totalBoxLength));
        assigned += lengths[(size_t) i];
    }

    // For 10 impulse samples the boxes total 12: the shares round down to 4, 4 and 3, and the one
    // left over makes the first 5. impulseSamples() then gets back 1 + 4 + 3 + 2 = 10.
    for (auto i = 0; assigned < totalBoxLength; i = (i + 1) % layerCount, ++assigned)
        ++lengths[(size_t) i];

    return lengths;
}

void BoxStackFilter::resize (int impulseSamples)
{
    const auto lengths = layerLengths (impulseSamples);

    for (auto i = 0; i < layerCount; ++i)
        layers[(size_t) i].resize (lengths[(size_t) i]);
}

void BoxStackFilter::settle (double value) noexcept
{
    for (auto& layer : layers)
        layer.settle (value);
}

double BoxStackFilter::process (double value) noexcept
{
    for (auto& layer : layers)
        value = layer.process (value);

    return value;
}

// Inverts layerLengths(): a single sample, widened by each box's length minus one.
int BoxStackFilter::impulseSamples() const noexcept
{
    auto total = 1;

    for (const auto& layer : layers)
        total += layer.lengthSamples() - 1;

    return total;
}
