#pragma once

#include "model/ModelFields.h"

#include <cstdint>

// Everything the engine reads for one block, as one plain value: the processor builds it from
// the host parameters and its shared fields and hands it to every update. The engine makes each
// value safe itself, so a hostile value here never reaches a unit.
struct EngineSettings
{
    // The host parameters
    float speed = 0.0f;   // semitones, -12 to 0
    float pitch = 0.0f;   // semitones
    float stretch = 1.0f; // playback rate of the stretch mode
    bool spinning = false;

    // The format the host prepared
    float sampleRate = 0.0f;
    int32_t numChannels = 0;
    int32_t maxBlockSize = 0;

    ModelValues model;

    // One-shot requests, already consumed from the shared state for this block
    bool transportStarted = false;
    bool forwardRequested = false;

    // The latency the host was last told, which the chop re-anchors line up with
    int32_t reportedLatency = 0;
};
