#pragma once

#include <array>

namespace spectral
{
// Reads samples at fractional positions with a windowed-sinc kernel, band-limited to the block's
// own rate: for reading a signal more slowly than it was sampled (lowering its pitch), where no
// content has to be removed first. The kernel is tabulated at construction.
class SincInterpolator
{
public:
    static constexpr int halfTaps = 16;

    SincInterpolator() noexcept;

    // Samples outside [0, length) read as silence.
    float at (const float* samples, int length, double position) const noexcept;

    // For each n in [from, to), sets out[n] to what at() gives at start + n * step. Positions on
    // a grid of halves, quarters or eighths, as half speed reads, cost far less than at() each.
    void read (const float* samples, int length, double start, double step, int from, int to, float* out) const noexcept;

private:
    static constexpr int taps = 2 * halfTaps;
    static constexpr int phases = 256;
    static constexpr int lanes = 4; // partial sums a read keeps apart; divides the taps
    using Weights = std::array<float, taps>;

    // The tap weights for a read a fraction (phase + blend) / phases past a sample.
    void blendWeights (int phase, float blend, Weights& weights) const noexcept;
    // The sum of term (0) ... term (terms - 1), in lanes partial sums.
    template <int terms, typename Term>
    static float sumInLanes (Term term) noexcept;
    // out[r * outStride] = the sum of term (r, 0) ... term (r, terms - 1) for the runTogether
    // reads r of a run, each in the partial sums sumInLanes keeps.
    template <int terms, typename Term>
    static void sumsOfRunInLanes (Term term, float* out, int outStride) noexcept;

    // The weighted sum of taps samples from in.
    static float weightedSum (const float* in, const Weights& weights) noexcept;
    // out[r * outStride] = weightedSum (in + r, weights) for the runTogether reads r of a run.
    static constexpr int runTogether = 4;
    static void weightedSumsOfRun (const float* in, const Weights& weights, float* out, int outStride) noexcept;

    // Halfway between two samples, as every other read at half speed lies, the kernel is
    // symmetric: the taps at equal distances either side are added first and weighed once, for
    // half the multiplications. Every read there sums so, one at a time or in a run.
    static constexpr int halfwayPhase = phases / 2;
    static bool isHalfway (int phase, float blend) noexcept { return phase == halfwayPhase && blend == 0.0f; }
    static float halfwaySum (const float* in, const float* weights) noexcept;
    static void halfwaySumsOfRun (const float* in, const Weights& weights, float* out, int outStride) noexcept;

    // Sets out[n] for the reads n in [from, to) whose taps all fall inside the block: positions
    // on a grid of 1 / grid in runs, others readsTogether at a time.
    void readRunsInside (const float* samples, double start, double step, int grid, int from, int to, float* out) const noexcept;
    void readEachInside (const float* samples, int length, double start, double step, int from, int to, float* out) const noexcept;
    static constexpr int readsTogether = 4;

    // Rows are read together within these bounds, far inside the range where doubles hold every
    // whole number; others are read one position at a time.
    static constexpr double maxStart = 1.0e9;
    static constexpr double maxStep = 1.0e6;

    // Kernel values for tap offsets -halfTaps + 1 ... halfTaps at each phase, plus one phase past
    // the last so that neighbouring phases can be blended.
    std::array<float, (phases + 1) * taps> kernel {};
};
} // namespace spectral
