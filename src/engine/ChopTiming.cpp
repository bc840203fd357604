#include "engine/ChopTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double smallestRatio = 1e-6;

    // Sample counts from products of host-controlled values: NaN counts as 0 and the result
    // stays within int32 so that the conversion is always defined.
    int32_t toSamples (double samples) noexcept
    {
        if (! (samples > 0.0))
            return 0;
        return static_cast<int32_t> (std::min (samples, static_cast<double> (std::numeric_limits<int32_t>::max())));
    }

    double atLeastSmallestRatio (float ratio) noexcept
    {
        return std::isfinite (ratio) ? std::max (static_cast<double> (ratio), smallestRatio) : 1.0;
    }
}

ChopTiming ChopTiming::compute (const Inputs& in) noexcept
{
    const double rate = in.sampleRate > 0.0f && std::isfinite (in.sampleRate) ? in.sampleRate : 44100.0;

    ChopTiming timing;
    timing.smoothSamples = std::max (1, toSamples (std::round (in.smoothMs * 0.001 * rate)));

    // Half of the stretcher's block delays its output side, where a higher ratio makes it stand
    // for fewer input samples; the other half delays the input side.
    const int32_t half = std::max (0, in.stretcherBlock) / 2;
    const int32_t outputSide = std::max (0, in.stretcherBlock) - half;
    timing.contentLag = toSamples (std::nearbyint (outputSide / atLeastSmallestRatio (in.stretcherRatio)) + half);

    timing.reanchorDelay = std::max (0, in.reportedLatency - in.limiterLatency);
    timing.reanchorKeep = toSamples (std::round (atLeastSmallestRatio (in.ratio) * (static_cast<double> (timing.reanchorDelay) - timing.contentLag)));
    return timing;
}
