#pragma once

#include "model/ModelFields.h"
#include "processor/AtomicText.h"

#include <atomic>
#include <cstdint>

// The fields through which the host-facing processor, the editor and the views exchange state
// without locks; the processor builds the engine's settings for each block from them. The
// processor holds the block and lends it out read-only; the editor writes through the
// processor's named operations. Each field is its own atomic: a reader sees every field whole
// but may mix old and new values of neighbouring fields. Only the audio thread writes the
// transport snapshot, the channel and block counts, the host tempo and the lag readout; only
// the message thread writes the persisted model, the editor's readouts, the start-up flag and
// the counter (and the counter only as load-then-store, which is safe with a single writer).
struct SharedStateBlock
{
    static_assert (std::atomic<bool>::is_always_lock_free);
    static_assert (std::atomic<int32_t>::is_always_lock_free);
    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<double>::is_always_lock_free);

    // Readiness and start-up
    std::atomic<bool> isReady { false };
    std::atomic<bool> isStartupPending { true };
    std::atomic<bool> isPlaying { false };
    std::atomic<bool> hostTempoDiffers { true };

    // Channel and block counts
    std::atomic<int32_t> numChannels { 2 };
    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<int32_t> preparedBlockSize { 512 };
    std::atomic<int32_t> currentBlockSize { 512 };
    std::atomic<int32_t> maxBlockSize { 512 };

    // Transport snapshot (whole numbers held in doubles)
    std::atomic<double> hostSamplePosition { 0.0 };
    std::atomic<bool> hasHostSamplePosition { false };
    std::atomic<bool> hasHostPpqPosition { false };
    std::atomic<double> hostPpqPosition { 0.0 };
    std::atomic<bool> hasHostBarStartPpq { false };
    std::atomic<double> hostBarStartPpq { 0.0 };
    std::atomic<bool> hasHostBarCount { false };
    std::atomic<double> hostBarCount { 0.0 };
    std::atomic<bool> hasHostBpm { false };
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<int32_t> hostTimeSignatureNumerator { 4 };
    std::atomic<int32_t> hostTimeSignatureDenominator { 4 };
    std::atomic<bool> hostJumped { false };
    std::atomic<double> hostLastJumpSamples { 0.0 };

    // Readouts
    std::atomic<float> secondsBehindLive { 0.0f };
    std::atomic<float> effectiveTempo { 120.0f };
    std::atomic<float> resultingTempo { 120.0f };

    // Change counter and one-shot requests (the engine consumes the requests by exchange)
    std::atomic<int32_t> stateChangeCounter { 0 };
    std::atomic<bool> transportStarted { false };
    std::atomic<bool> forwardRequested { false };

    // Persisted model, declared in model/ModelFields.h
#define LOWTIDE_MODEL_ATOMIC(tree, name, type, value, gate, onRestore, onRead) std::atomic<type> name { value };
    LOWTIDE_MODEL_NUMBER_FIELDS (LOWTIDE_MODEL_ATOMIC)
#undef LOWTIDE_MODEL_ATOMIC
    AtomicText presetName { PresetNameField::startValue };

    // Host tempo capture
    std::atomic<float> hostTempo { 120.0f };
    std::atomic<bool> hasHostTempo { false };

    // Adds one to the change counter. Message thread only.
    void countStateChange() noexcept { stateChangeCounter.store (stateChangeCounter.load() + 1); }

    // The numeric model fields as one plain value, and back; each field is stored on its own.
    ModelValues loadModel() const noexcept
    {
        ModelValues values;
#define LOWTIDE_LOAD_MODEL_FIELD(tree, name, type, value, gate, onRestore, onRead) values.name = name.load();
        LOWTIDE_MODEL_NUMBER_FIELDS (LOWTIDE_LOAD_MODEL_FIELD)
#undef LOWTIDE_LOAD_MODEL_FIELD
        return values;
    }

    void storeModel (const ModelValues& values) noexcept
    {
#define LOWTIDE_STORE_MODEL_FIELD(tree, name, type, value, gate, onRestore, onRead) name.store (values.name);
        LOWTIDE_MODEL_NUMBER_FIELDS (LOWTIDE_STORE_MODEL_FIELD)
#undef LOWTIDE_STORE_MODEL_FIELD
    }
};
