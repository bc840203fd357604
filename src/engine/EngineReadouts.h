#pragma once

#include "model/ModelFields.h"

#include <atomic>
#include <cstdint>

namespace PassThroughReason
{
inline constexpr uint32_t unsupportedFormat = 1;     // a sample rate, channel count or block size it does not play
inline constexpr uint32_t engineMemory = 2;          // the memory to build the engine for the format was refused
inline constexpr uint32_t backlogMemory = 4;         // no backlog: Simple and Stretch modes play the input
inline constexpr uint32_t spindownQueueMemory = 8;   // the STFT spin-down passes its blocks
inline constexpr uint32_t spindownHistoryMemory = 16; // the varispeed spin-down passes its blocks
inline constexpr uint32_t anyMemory = engineMemory | backlogMemory | spindownQueueMemory | spindownHistoryMemory;
} // namespace PassThroughReason

// What the engine publishes for other threads: the processor (lag, latency), the editor's
// timer and the diagnostics report read these; only the engine's update() and process() write
// them, each with one atomic exchange. Nothing else of the engine is touched from other threads.
struct EngineReadouts
{
    std::atomic<bool> isNotBuilt { true };

    // Why the engine, or a part of it, passes its input through instead of playing: a
    // combination of the PassThroughReason bits, 0 while everything plays.
    std::atomic<uint32_t> passThroughReasons { 0 };

    // The settings of the last update, made safe
    std::atomic<float> speedSemitones { 0.0f };
    std::atomic<float> pitchSemitones { 0.0f };
    std::atomic<float> stretchFactor { 1.0f };
    std::atomic<float> sampleRate { 0.0f };
    std::atomic<int32_t> numChannels { 0 };
    std::atomic<int32_t> maxBlockSize { 0 }; // the prepared size: longer host blocks go in pieces
    std::atomic<bool> isSpinningDown { false };
    std::atomic<int32_t> activeSpindownEngine { ModelValues{}.spindownEngine };
#define LOWTIDE_MODEL_COPY(tree, name, type, value, gate, onRestore, onRead) std::atomic<type> name { value };
    LOWTIDE_MODEL_NUMBER_FIELDS (LOWTIDE_MODEL_COPY)
#undef LOWTIDE_MODEL_COPY

    // Publishes the model fields of the settings.
    void publishModel (const ModelValues& model) noexcept
    {
#define LOWTIDE_PUBLISH_MODEL_FIELD(tree, name, type, value, gate, onRestore, onRead) name.exchange (model.name);
        LOWTIDE_MODEL_NUMBER_FIELDS (LOWTIDE_PUBLISH_MODEL_FIELD)
#undef LOWTIDE_PUBLISH_MODEL_FIELD
    }

    std::atomic<float> ratio { 0.0f };     // output samples per input sample
    std::atomic<float> semitones { 0.0f }; // pitch shift handed to the stretcher
    std::atomic<int32_t> baseLatency { 0 };
    std::atomic<int32_t> limiterLatency { 0 };

    // Playback
    std::atomic<float> secondsBehindLive { 0.0f };
    std::atomic<int32_t> segmentCountCopy { 0 };
    std::atomic<int32_t> forwardFadeRemaining { 0 };

    // The chop quantities of the last update and the re-anchors waiting after the last block
    std::atomic<int32_t> chopReanchorDelay { 0 };
    std::atomic<int32_t> chopReanchorKeep { 0 };
    std::atomic<int32_t> chopContentLag { 0 };
    std::atomic<int32_t> pendingReanchorCount { 0 };
    std::atomic<int32_t> reverseFallbackLastBlock { 0 }; // samples of reverse fallback; 0 after every Chop block

    // The latency of the built engine: 0 while not built, else the stretcher's latency plus the
    // limiter's look-ahead while the limiter runs.
    int32_t latency() const noexcept
    {
        if (isNotBuilt.load())
            return 0;
        return baseLatency.load() + (disableLimiter.load() ? 0 : limiterLatency.load());
    }
};
