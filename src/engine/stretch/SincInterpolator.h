#pragma once

#include <array>

namespace spectral
{
// Reads a block of samples at fractional positions with a windowed-sinc kernel, band-limited to
// the block's own rate: for reading a signal more slowly than it was sampled (lowering its
// pitch), where no content has to be removed first. The kernel is tabulated at construction.
class SincInterpolator
{
public:
    static constexpr int halfTaps = 16;

    SincInterpolator() noexcept;

    // Samples outside [0, length) read as silence.
    float at (const float* samples, int length, double position) const noexcept;

private:
    static constexpr int phases = 256;
    static constexpr int lanes = 4; // partial sums a read keeps apart; divides the taps
    // Kernel values for tap offsets -halfTaps + 1 ... halfTaps at each phase, plus one phase past
    // the last so that neighbouring phases can be blended.
    std::array<float, (phases + 1) * 2 * halfTaps> kernel {};
};
} // namespace spectral
