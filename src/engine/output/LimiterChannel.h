#pragma once

#include "engine/output/BoxStackFilter.h"
#include "engine/output/PeakHold.h"
#include "engine/output/SampleDelay.h"

// Look-ahead hard limiter for one channel: no output sample exceeds full scale. The audio is
// delayed by the look-ahead; the gain that a peak needs is held for the look-ahead plus a hold
// time and smoothed over exactly the look-ahead, so it is fully in place when the peak leaves
// the delay. After the hold, the gain recovers with a one-pole release.
class LimiterChannel
{
public:
    static constexpr double threshold = 1.0;
    static constexpr double lookaheadMs = 5.0;
    static constexpr double holdMs = 15.0;
    static constexpr double releaseMs = 40.0;

    // Allocates. Leaves the channel as after reset().
    void configure (double sampleRate);

    // As if preceded by silence at unity gain.
    void reset() noexcept;

    // Limits the samples in place.
    void process (float* samples, int count) noexcept;

    // The delay the limiter adds; at least one sample, so that even at a rate too low for the
    // look-ahead time a peak's gain is in place before the peak plays.
    int lookaheadSamples() const noexcept { return delay.delaySamples(); }

    // The look-ahead a channel configured for the sample rate has.
    static int lookaheadFor (double sampleRate) noexcept;

private:
    double releaseCoefficient = 1.0;
    double smoothedGain = 1.0;
    PeakHold peakHold;     // negated target gains: its maximum is the smallest gain in the window
    BoxStackFilter smoother;
    SampleDelay delay;
};
