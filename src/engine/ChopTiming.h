#pragma once

#include "model/ModelFields.h"

#include <cstdint>

// When a chop re-anchor happens and what it keeps, recomputed by every engine update.
//
// A window boundary's audio reaches the stretcher's output only after the stretcher's latency,
// so the re-anchor waits that long (reanchorDelay). By then the backlog's newest samples were
// made from the input since the boundary, less what the stretcher still holds back
// (contentLag); keeping exactly those (reanchorKeep) restarts the output at the boundary.
struct ChopTiming
{
    int32_t smoothSamples = 1;  // the window crossfade, chopSmoothMs in samples
    int32_t contentLag = 0;     // input samples by which the stretcher's output trails its input
    int32_t reanchorDelay = 0;  // samples from a window boundary to its re-anchor
    int32_t reanchorKeep = 0;   // backlog samples a re-anchor keeps

    struct Inputs
    {
        float smoothMs = ModelNormalise::defaultSmoothingMs;
        float sampleRate = 44100.0f;
        int32_t stretcherBlock = 0;     // the stretcher's analysis block length
        float stretcherRatio = 1.0f;    // the ratio the stretcher currently runs at
        int32_t reportedLatency = 0;    // the latency last reported to the host
        int32_t limiterLatency = 0;     // the limiter's share of it (0 when the limiter is off)
        float ratio = 1.0f;             // the engine's output samples per input sample
    };

    static ChopTiming compute (const Inputs& in) noexcept;
};
