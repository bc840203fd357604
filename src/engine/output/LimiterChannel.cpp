#include "engine/output/LimiterChannel.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Times in whole samples, truncated. Dividing last keeps whole results exact (15 ms at
    // 48 kHz is 720 samples, not 719.999...).
    int samplesIn (double milliseconds, double sampleRate) noexcept
    {
        return (int) std::trunc (milliseconds * sampleRate / 1000.0);
    }
}

int LimiterChannel::lookaheadFor (double sampleRate) noexcept
{
    return std::max (1, samplesIn (lookaheadMs, sampleRate));
}

void LimiterChannel::configure (double sampleRate)
{
    const auto lookahead = lookaheadFor (sampleRate);

    // A peak plays lookahead samples after it arrived, under a gain averaged over the
    // lookahead samples before that; the window must still hold the peak then, so it is at
    // least one sample longer than the look-ahead.
    const auto hold = std::max (1, samplesIn (holdMs, sampleRate));

    releaseCoefficient = 1.0 / (releaseMs * sampleRate / 1000.0 + 1.0);
    peakHold.resize (lookahead + hold);
    smoother.resize (lookahead);
    delay.resize (lookahead);
    reset();
}

void LimiterChannel::reset() noexcept
{
    smoothedGain = 1.0;
    peakHold.reset();
    smoother.settle (1.0);
    delay.clear();
}

void LimiterChannel::process (float* samples, int count) noexcept
{
    for (auto i = 0; i < count; ++i)
    {
        const auto input = (double) samples[i];
        const auto magnitude = std::abs (input);

        // Written so that a NaN compares false and keeps unity gain.
        const auto targetGain = magnitude > threshold ? threshold / magnitude : 1.0;
        const auto heldGain = -peakHold.push (-targetGain);

        const auto released = smoothedGain + (heldGain - smoothedGain) * releaseCoefficient;
        smoothedGain = std::min (heldGain, released);

        const auto gain = smoother.process (smoothedGain);
        samples[i] = (float) (delay.process (input) * gain);
    }
}
