#pragma once

// Signals, a block driver and measurements shared by the spectral stretcher's tests.

#include "engine/stretch/SplitResolutionStretch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace stretchtest
{
constexpr double pi = 3.14159265358979323846;
constexpr float rate = 44100.0f;

using Channels = std::vector<std::vector<float>>;

inline std::vector<float> sine (double hz, int samples, float amplitude = 0.5f)
{
    std::vector<float> out (static_cast<std::size_t> (samples));
    for (int i = 0; i < samples; ++i)
        out[static_cast<std::size_t> (i)] = amplitude * static_cast<float> (std::sin (2.0 * pi * hz * i / rate));
    return out;
}

inline std::vector<float> whiteNoise (int samples, std::uint32_t seed, float amplitude = 0.3f)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> out (static_cast<std::size_t> (samples));
    for (auto& x : out)
        x = uniform (random);
    return out;
}

// White noise through a -3 dB/octave filter (sum of first-order sections).
inline std::vector<float> pinkNoise (int samples, std::uint32_t seed)
{
    auto out = whiteNoise (samples, seed, 1.0f);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (auto& x : out)
    {
        const double w = x;
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        x = static_cast<float> (0.05 * (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362));
        b6 = w * 0.115926;
    }
    return out;
}

// A sine that starts after fadingInSineStart samples of silence and fades in over 10 ms, as a
// played note's onset may: nothing in it is an attack.
constexpr int fadingInSineStart = 13230;
constexpr float fadingInSineLevel = 0.5f;
inline std::vector<float> fadingInSine (double hz, int samples)
{
    std::vector<float> out (static_cast<std::size_t> (samples), 0.0f);
    for (int i = fadingInSineStart; i < samples; ++i)
    {
        const double t = (i - fadingInSineStart) / static_cast<double> (rate);
        out[static_cast<std::size_t> (i)] = fadingInSineLevel * static_cast<float> (std::min (1.0, t / 0.01) * std::sin (2.0 * pi * hz * t));
    }
    return out;
}

// A quiet tone with a full-scale click every 7919 samples: steady partials and sharp attacks.
inline std::vector<float> toneWithClicks (int samples)
{
    auto x = sine (330.0, samples, 0.3f);
    for (int i = 3000; i < samples; i += 7919)
        x[static_cast<std::size_t> (i)] += 0.9f;
    return x;
}

// Output length for the next call when the total follows ratio x input exactly.
struct CallLengths
{
    double ratio;
    std::int64_t consumed = 0;
    std::int64_t produced = 0;

    int next (int inputSamples)
    {
        consumed += inputSamples;
        const auto total = static_cast<std::int64_t> (std::llround (ratio * static_cast<double> (consumed)));
        const auto count = static_cast<int> (total - produced);
        produced = total;
        return count;
    }
};

// Runs the whole input through in calls of blockSize input samples at a fixed ratio; before
// each call, beforeCall (if given) receives the call's index.
template <typename Stretcher>
inline Channels stretch (Stretcher& stretcher, const Channels& input, double ratio, int blockSize,
                         const std::function<void (int)>& beforeCall = {})
{
    const auto length = static_cast<int> (input[0].size());
    Channels output (input.size());
    CallLengths lengths { ratio };
    std::vector<const float*> in (input.size());
    std::vector<float*> out (input.size());
    for (int start = 0, call = 0; start < length; start += blockSize, ++call)
    {
        if (beforeCall)
            beforeCall (call);
        const int n = std::min (blockSize, length - start);
        const int m = lengths.next (n);
        for (std::size_t c = 0; c < input.size(); ++c)
        {
            const auto produced = output[c].size();
            output[c].resize (produced + static_cast<std::size_t> (m));
            in[c] = input[c].data() + start;
            out[c] = output[c].data() + produced;
        }
        stretcher.process (in.data(), n, out.data(), m);
    }
    return output;
}

inline double rms (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (to - from));
}

inline double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

// Frequency from upward zero crossings, interpolated, between from and to.
inline double measuredHz (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (auto i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double at = static_cast<double> (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    return crossings > 0 ? crossings * static_cast<double> (rate) / (last - first) : 0.0;
}

// Energy of the output's deviation from the input delayed by delay samples, relative to the
// input's energy, in dB, over the output samples that have input behind them.
inline double residualDb (const std::vector<float>& input, const std::vector<float>& output, int delay)
{
    double error = 0.0, signal = 0.0;
    for (auto i = static_cast<std::size_t> (std::max (delay, 0)); i < output.size() && i - static_cast<std::size_t> (delay) < input.size(); ++i)
    {
        const double x = input[i - static_cast<std::size_t> (delay)];
        const double d = output[i] - x;
        error += d * d;
        signal += x * x;
    }
    return 10.0 * std::log10 (error / signal);
}

inline double cents (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }

inline int latencyFor (int block, double ratio)
{
    return (block - block / 2) + static_cast<int> (static_cast<float> (block / 2) * static_cast<float> (ratio));
}
} // namespace stretchtest
