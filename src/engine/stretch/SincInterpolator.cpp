#include "engine/stretch/SincInterpolator.h"

#include <algorithm>
#include <cmath>

namespace spectral
{
namespace
{
    // The smallest grid of 1, 2, 4 or 8 for which start and step are whole multiples of 1 / grid,
    // or 0 if there is none. Positions start + n * step then lie on that grid, exactly, as long
    // as they stay far below the 2^53 where doubles stop holding every integer.
    int gridOf (double start, double step) noexcept
    {
        for (int grid = 1; grid <= 8; grid *= 2)
            if (const double s = start * grid, t = step * grid; s == std::floor (s) && t == std::floor (t))
                return grid;
        return 0;
    }
} // namespace

SincInterpolator::SincInterpolator() noexcept
{
    constexpr double pi = 3.14159265358979323846;
    for (int phase = 0; phase <= phases; ++phase)
    {
        const double fraction = static_cast<double> (phase) / phases;
        for (int tap = 0; tap < taps; ++tap)
        {
            // Distance from the read position to the sample this tap weighs.
            const double x = static_cast<double> (tap - halfTaps + 1) - fraction;
            const double sinc = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
            // A Blackman window over the kernel's span keeps the error near -90 dB through most of the
            // band and below -70 dB up to 0.4 of the rate.
            const double w = 0.42 + 0.5 * std::cos (pi * x / halfTaps) + 0.08 * std::cos (2.0 * pi * x / halfTaps);
            kernel[static_cast<std::size_t> (phase * taps + tap)] = static_cast<float> (std::abs (x) < halfTaps ? sinc * w : 0.0);
        }
    }
}

template <int terms, typename Term>
float SincInterpolator::sumInLanes (Term term) noexcept
{
    // The terms go to independent partial sums: one running sum would make every addition wait
    // for the one before it.
    std::array<float, lanes> partial {};
    for (int group = 0; group < terms; group += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            partial[static_cast<std::size_t> (lane)] += term (group + lane);
    float sum = 0.0f;
    for (const float p : partial)
        sum += p;
    return sum;
}

template <int terms, typename Term>
void SincInterpolator::sumsOfRunInLanes (Term term, float* out, int outStride) noexcept
{
    // Each read keeps the same partial sums as sumInLanes, so the results are the same to the
    // bit; the reads go side by side, so that the additions of one never wait for another's.
    std::array<std::array<float, runTogether>, lanes> partial {};
    // Unrolled, the partial sums stay in registers; as loops, GCC keeps them in memory, and each
    // addition waits for the store of the one before.
#pragma GCC unroll 8
    for (int group = 0; group < terms; group += lanes)
#pragma GCC unroll 4
        for (int lane = 0; lane < lanes; ++lane)
        {
            auto& sums = partial[static_cast<std::size_t> (lane)];
            for (int read = 0; read < runTogether; ++read)
                sums[static_cast<std::size_t> (read)] += term (read, group + lane);
        }
    for (int read = 0; read < runTogether; ++read)
    {
        float sum = 0.0f;
        for (const auto& sums : partial)
            sum += sums[static_cast<std::size_t> (read)];
        out[read * outStride] = sum;
    }
}

void SincInterpolator::blendWeights (int phase, float blend, Weights& weights) const noexcept
{
    const float* lower = kernel.data() + phase * taps;
    const float* upper = lower + taps;
    for (int tap = 0; tap < taps; ++tap)
        weights[static_cast<std::size_t> (tap)] = lower[tap] + blend * (upper[tap] - lower[tap]);
}

inline float SincInterpolator::weightedSum (const float* in, const Weights& weights) noexcept
{
    return sumInLanes<taps> ([&] (int tap) { return in[tap] * weights[static_cast<std::size_t> (tap)]; });
}

void SincInterpolator::weightedSumsOfRun (const float* in, const Weights& weights, float* out, int outStride) noexcept
{
    sumsOfRunInLanes<taps> ([&] (int read, int tap) { return in[read + tap] * weights[static_cast<std::size_t> (tap)]; }, out, outStride);
}

inline float SincInterpolator::halfwaySum (const float* in, const float* weights) noexcept
{
    return sumInLanes<halfTaps> ([&] (int tap) { return (in[tap] + in[taps - 1 - tap]) * weights[tap]; });
}

void SincInterpolator::halfwaySumsOfRun (const float* in, const Weights& weights, float* out, int outStride) noexcept
{
    sumsOfRunInLanes<halfTaps> ([&] (int read, int tap)
                                { return (in[read + tap] + in[read + taps - 1 - tap]) * weights[static_cast<std::size_t> (tap)]; },
                                out, outStride);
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
    Weights weights;
    blendWeights (phase, blend, weights);
    if (first >= 0 && first + taps <= length)
        return isHalfway (phase, blend) ? halfwaySum (samples + first, weights.data()) : weightedSum (samples + first, weights);

    float sum = 0.0f;
    for (int tap = 0; tap < taps; ++tap)
        if (const int n = first + tap; n >= 0 && n < length)
            sum += samples[n] * weights[static_cast<std::size_t> (tap)];
    return sum;
}

void SincInterpolator::read (const float* samples, int length, double start, double step, int from, int to, float* out) const noexcept
{
    const auto position = [start, step] (int n) { return start + n * step; };
    if (! (std::abs (start) < maxStart && step > 0.0 && step < maxStep))
    {
        for (int n = from; n < to; ++n)
            out[n] = at (samples, length, position (n));
        return;
    }

    // The reads whose taps all fall inside the block are taken together; those nearer the ends
    // go to at().
    const auto lowest = static_cast<double> (halfTaps - 1);
    const auto beyond = static_cast<double> (length - halfTaps);
    const auto firstAtOrPast = [&] (double bound, int lower)
    {
        auto n = static_cast<int> (std::clamp (std::ceil ((bound - start) / step), static_cast<double> (lower), static_cast<double> (to)));
        while (n > lower && position (n - 1) >= bound)
            --n;
        while (n < to && position (n) < bound)
            ++n;
        return n;
    };
    const int firstInside = firstAtOrPast (lowest, from);
    const int endInside = firstAtOrPast (beyond, firstInside);
    for (int n = from; n < firstInside; ++n)
        out[n] = at (samples, length, position (n));
    for (int n = endInside; n < to; ++n)
        out[n] = at (samples, length, position (n));

    if (const int grid = gridOf (start, step); grid > 0)
        readRunsInside (samples, start, step, grid, firstInside, endInside, out);
    else
        readEachInside (samples, length, start, step, firstInside, endInside, out);
}

void SincInterpolator::readRunsInside (const float* samples, double start, double step, int grid, int from, int to, float* out) const noexcept
{
    // Every grid-th read has the same fraction and lies the same whole number of samples on: a
    // run of one set of weights.
    const auto advance = static_cast<int> (step * grid);
    for (int runStart = from; runStart < std::min (from + grid, to); ++runStart)
    {
        // Inside the block, positions are positive: truncation is their floor.
        const double position = start + runStart * step;
        const auto index = static_cast<int> (position);
        const double place = (position - index) * phases;
        if (place == 0.0)
        {
            for (int n = runStart, source = index; n < to; n += grid, source += advance)
                out[n] = samples[source];
            continue;
        }
        const auto phase = static_cast<int> (place);
        const auto blend = static_cast<float> (place - phase);
        Weights weights;
        blendWeights (phase, blend, weights);
        const bool halfway = isHalfway (phase, blend);
        const float* in = samples + index - halfTaps + 1;
        int n = runStart;
        if (advance == 1)
            for (; n + (runTogether - 1) * grid < to; n += runTogether * grid, in += runTogether)
                (halfway ? halfwaySumsOfRun : weightedSumsOfRun) (in, weights, out + n, grid);
        for (; n < to; n += grid, in += advance)
            out[n] = halfway ? halfwaySum (in, weights.data()) : weightedSum (in, weights);
    }
}

void SincInterpolator::readEachInside (const float* samples, int length, double start, double step, int from, int to, float* out) const noexcept
{
    // Off any grid, every read blends weights of its own; readsTogether of them go side by side,
    // so that the additions of one never wait for another's, each kept in the same partial sums
    // as at() keeps, so the results are the same to the bit.
    int n = from;
    for (; n + readsTogether <= to; n += readsTogether)
    {
        std::array<const float*, readsTogether> in {}, lower {};
        std::array<float, readsTogether> blend {};
        std::array<bool, readsTogether> whole {}, halfway {};
        for (int read = 0; read < readsTogether; ++read)
        {
            // Inside the block, positions are positive: truncation is their floor.
            const double position = start + (n + read) * step;
            const auto index = static_cast<int> (position);
            const double place = (position - index) * phases;
            const auto phase = static_cast<int> (place);
            in[static_cast<std::size_t> (read)] = samples + index - halfTaps + 1;
            lower[static_cast<std::size_t> (read)] = kernel.data() + phase * taps;
            blend[static_cast<std::size_t> (read)] = static_cast<float> (place - phase);
            whole[static_cast<std::size_t> (read)] = place == 0.0;
            halfway[static_cast<std::size_t> (read)] = isHalfway (phase, blend[static_cast<std::size_t> (read)]);
        }

        std::array<std::array<float, lanes>, readsTogether> partial {};
        // Unrolled, as in weightedSumsOfRun.
#pragma GCC unroll 8
        for (int group = 0; group < taps; group += lanes)
#pragma GCC unroll 4
            for (std::size_t read = 0; read < readsTogether; ++read)
                for (int lane = 0; lane < lanes; ++lane)
                {
                    const float* kernelRow = lower[read] + group + lane;
                    const float weight = kernelRow[0] + blend[read] * (kernelRow[taps] - kernelRow[0]);
                    partial[read][static_cast<std::size_t> (lane)] += in[read][group + lane] * weight;
                }
        for (std::size_t read = 0; read < readsTogether; ++read)
        {
            float sum = 0.0f;
            for (const float p : partial[read])
                sum += p;
            // A whole position is the sample itself, as at() reads it; one halfway is summed as
            // at() sums it there.
            if (whole[read])
                sum = in[read][halfTaps - 1];
            else if (halfway[read])
                sum = halfwaySum (in[read], lower[read]);
            out[n + static_cast<int> (read)] = sum;
        }
    }
    for (; n < to; ++n)
        out[n] = at (samples, length, start + n * step);
}
} // namespace spectral
