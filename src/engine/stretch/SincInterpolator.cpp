#include "engine/stretch/SincInterpolator.h"

#include <cmath>

namespace spectral
{
SincInterpolator::SincInterpolator() noexcept
{
    constexpr double pi = 3.14159265358979323846;
    for (int phase = 0; phase <= phases; ++phase)
    {
        const double fraction = static_cast<double> (phase) / phases;
        for (int tap = 0; tap < 2 * halfTaps; ++tap)
        {
            // Distance from the read position to the sample this tap weighs.
            const double x = static_cast<double> (tap - halfTaps + 1) - fraction;
            const double sinc = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
            // A Blackman window over the kernel's span keeps the error near -90 dB through most of the
            // band and below -70 dB up to 0.4 of the rate.
            const double w = 0.42 + 0.5 * std::cos (pi * x / halfTaps) + 0.08 * std::cos (2.0 * pi * x / halfTaps);
            kernel[static_cast<std::size_t> (phase * 2 * halfTaps + tap)] = static_cast<float> (std::abs (x) < halfTaps ? sinc * w : 0.0);
        }
    }
}

float SincInterpolator::at (const float* samples, int length, double position) const noexcept
{
    const double whole = std::floor (position);
    const auto first = static_cast<int> (whole) - halfTaps + 1;
    // A whole position is the sample itself: the kernel is one there and zero at every other tap.
    if (position == whole)
    {
        const auto at = static_cast<int> (whole);
        return at >= 0 && at < length ? samples[at] : 0.0f;
    }
    const double place = (position - whole) * phases;
    const auto phase = static_cast<int> (place);
    const auto blend = static_cast<float> (place - phase);
    const float* lower = kernel.data() + phase * 2 * halfTaps;
    const float* upper = lower + 2 * halfTaps;
    const auto weight = [&] (int tap) { return lower[tap] + blend * (upper[tap] - lower[tap]); };

    if (first < 0 || first + 2 * halfTaps > length)
    {
        float sum = 0.0f;
        for (int tap = 0; tap < 2 * halfTaps; ++tap)
            if (const int n = first + tap; n >= 0 && n < length)
                sum += samples[n] * weight (tap);
        return sum;
    }

    // Inside the block, the taps go to independent partial sums: one running sum would make every
    // addition wait for the one before it.
    const float* in = samples + first;
    const auto sumTaps = [in] (auto tapWeight)
    {
        std::array<float, lanes> partial {};
        for (int group = 0; group < 2 * halfTaps; group += lanes)
            for (int lane = 0; lane < lanes; ++lane)
                partial[static_cast<std::size_t> (lane)] += in[group + lane] * tapWeight (group + lane);
        float sum = 0.0f;
        for (const float p : partial)
            sum += p;
        return sum;
    };
    // Positions on a tabulated phase, as every other read at half speed is, need no blend.
    if (blend == 0.0f)
        return sumTaps ([lower] (int tap) { return lower[tap]; });
    return sumTaps (weight);
}
} // namespace spectral
