#pragma once

#include "processor/AtomicText.h"

#include <atomic>
#include <cstdint>

// The fields through which the host-facing processor, the engine, the editor and the views
// exchange state without locks. Each field is its own atomic: a reader sees every field whole
// but may mix old and new values of neighbouring fields. Only the audio thread writes the
// transport snapshot, the channel and block counts, the host tempo and the lag readout; only
// the message thread writes the persisted model, the editor's readouts, the flags and the
// counter (and the counter only as load-then-store, which is safe with a single writer).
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

    // Overlay and dialog requests: a view sets a flag, only the dialog's own buttons clear it
    std::atomic<bool> isAdShowing { false };
    std::atomic<bool> copyrightDialogRequested { false };
    std::atomic<bool> savePresetDialogRequested { false };
    std::atomic<bool> tempoTargetDialogRequested { false };
    std::atomic<bool> speedDialogRequested { false };
    std::atomic<bool> pitchDialogRequested { false };
    std::atomic<bool> chopSpeedDialogRequested { false };
    std::atomic<bool> chopPitchDialogRequested { false };
    std::atomic<bool> stretchDialogRequested { false };

    // Change counter and one-shot requests (the engine consumes the requests by exchange)
    std::atomic<int32_t> stateChangeCounter { 0 };
    std::atomic<bool> transportStarted { false };
    std::atomic<bool> forwardRequested { false };

    // Persisted model
    std::atomic<bool> UseReverb { false };
    std::atomic<int32_t> ReverbType { 1 };
    std::atomic<bool> disableGainReduction { false };
    std::atomic<bool> disableLimiter { false };
    std::atomic<int32_t> originalKey { 0 };
    std::atomic<float> originalTempo { 120.0f };
    std::atomic<bool> isPresetDirty { false };
    AtomicText presetName { "Unnamed Preset" };
    std::atomic<int32_t> playbackMode { 1 };
    std::atomic<bool> isReversed { false };
    std::atomic<int32_t> chopLengthId { 5 };
    std::atomic<float> chopSmoothMs { 6.0f };
    std::atomic<int32_t> spindownEngine { 1 };

    // Host tempo capture
    std::atomic<float> hostTempo { 120.0f };
    std::atomic<bool> hasHostTempo { false };

    // Adds one to the change counter. Message thread only.
    void countStateChange() noexcept { stateChangeCounter.store (stateChangeCounter.load() + 1); }
};

namespace PlaybackMode
{
    inline constexpr int32_t simple = 1;
    inline constexpr int32_t chop = 4;
    inline constexpr int32_t stretch = 5;
}

namespace ReverbKind
{
    inline constexpr int32_t serial = 1;
    inline constexpr int32_t parallel = 2;
}

namespace SpindownEngineKind
{
    inline constexpr int32_t varispeed = 0;
    inline constexpr int32_t original = 1;
}
