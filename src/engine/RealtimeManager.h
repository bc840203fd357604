#pragma once

#include "engine/ChopPlayback.h"
#include "engine/ContinuousPlayback.h"
#include "engine/MessageThreadQueue.h"
#include "engine/StftSpindown.h"
#include "engine/TimeStretchUnit.h"
#include "engine/VarispeedSpindown.h"
#include "engine/output/OutputChain.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class PluginProcessor;

// The live playback engine. The processor calls prepare() from prepareToPlay, and update()
// then process() for every block of its audio callback: update() brings the engine in line
// with the host parameters and the processor's shared fields, building the DSP parts when the
// format changes; process() renders the block in place.
//
// The public atomics are copies that update() and process() publish for the editor, the edit
// path and the diagnostics report; nothing else of the engine is touched from other threads.
class RealtimeManager
{
public:
    using StretcherFactory = std::function<std::unique_ptr<TimeStretchUnit> (uint32_t seed)>;

    static constexpr uint32_t stretcherSeed = 1592612839;
    static constexpr int32_t minMinutes = 2;       // backlog capacity bounds, in minutes of input
    static constexpr int32_t maxMinutes = 16;      // played at the slowest speed
    static constexpr int32_t maxSlowSemitone = -12; // the slowest speed
    static constexpr int32_t captureCapacity = 0;  // the engine keeps no copy of the live input

    // Starts the message-thread drainer; builds nothing until the first prepare() or update().
    explicit RealtimeManager (PluginProcessor& owner, StretcherFactory makeStretcher = makeStftStretcher);
    ~RealtimeManager();

    RealtimeManager (const RealtimeManager&) = delete;
    RealtimeManager& operator= (const RealtimeManager&) = delete;

    // From prepareToPlay: update(), and the buffers may also be resized for a new block size.
    void prepare();

    // Audio thread, before every process(). Real-time safe except when the sample rate or the
    // channel count changed, which rebuilds the format-dependent parts.
    void update();

    // Audio thread: renders the block in place. Blocks longer than the prepared size are
    // rendered in prepared-size pieces. Passes the block untouched while the engine is not
    // built (no valid sample rate yet) or when its channel count is not the prepared one.
    void process (juce::AudioBuffer<float>& buffer);

    // The latency the host should be told about: 0 while not built, else the stretcher's
    // latency plus the limiter's look-ahead while the limiter runs. Any thread; the processor
    // reports it from the message thread.
    int32_t reportedLatency() const noexcept;

    // The capacity bounds of the backlog at a sample rate, in samples per channel.
    static BacklogLimits backlogLimitsFor (float sampleRate) noexcept;

    static std::unique_ptr<TimeStretchUnit> makeStftStretcher (uint32_t seed);

    std::atomic<bool> isNotBuilt { true };
    std::atomic<float> speedSemitones { 0.0f };
    std::atomic<float> pitchSemitones { 0.0f };
    std::atomic<float> stretchFactor { 1.0f };
    std::atomic<float> sampleRate { 0.0f };
    std::atomic<int32_t> numChannels { 0 };
    std::atomic<int32_t> maxBlockSize { 0 }; // the prepared size: longer host blocks go in pieces
    std::atomic<float> originalTempo { 0.0f };
    std::atomic<bool> UseReverb { false };
    std::atomic<int32_t> ReverbType { 1 };
    std::atomic<bool> isSpinningDown { false };
    std::atomic<int32_t> activeSpindownEngine { 1 };
    std::atomic<int32_t> playbackMode { 1 };
    std::atomic<bool> isReversed { false };
    std::atomic<int32_t> chopLengthId { 5 };
    std::atomic<float> chopSmoothMs { 6.0f };
    std::atomic<bool> disableGainReduction { false };
    std::atomic<bool> disableLimiter { false };
    std::atomic<float> ratio { 0.0f };     // output samples per input sample
    std::atomic<float> semitones { 0.0f }; // pitch shift handed to the stretcher
    std::atomic<int32_t> baseLatency { 0 };
    std::atomic<int32_t> limiterLatency { 0 };
    std::atomic<int32_t> segmentCountCopy { 0 };
    std::atomic<int32_t> forwardFadeRemaining { 0 };

    // The chop quantities of the last update and the re-anchors waiting after the last block.
    std::atomic<int32_t> chopReanchorDelay { 0 };
    std::atomic<int32_t> chopReanchorKeep { 0 };
    std::atomic<int32_t> chopContentLag { 0 };
    std::atomic<int32_t> pendingReanchorCount { 0 };

    // The units whose own atomics other threads read (grid and crossfade readouts, spin-down
    // rate and phase). They live as long as the engine.
    const ChopPlayback& getChopPlayback() const noexcept { return chopPlayback; }
    const VarispeedSpindown& getVarispeedSpindown() const noexcept { return varispeedSpindown; }
    const StftSpindown& getStftSpindown() const noexcept { return stftSpindown; }

    MessageThreadQueue messageThreadQueue;

private:
    // What one update() reads from the processor, made safe to use.
    struct Inputs
    {
        float speed, pitch, stretch;
        bool spinning;
        float sampleRate;
        int32_t numChannels, maxBlockSize;
        bool useReverb;
        int32_t reverbType;
        bool disableGainReduction, disableLimiter;
        int32_t spindownEngine, playbackMode;
        bool isReversed;
        int32_t chopLengthId;
        float originalTempo, chopSmoothMs;
    };

    struct PitchAndRatio
    {
        float semitones, ratio;
    };

    class MessageThreadQueueDrainer : public juce::Timer
    {
    public:
        explicit MessageThreadQueueDrainer (MessageThreadQueue& queueToDrain) : queue (queueToDrain) {}
        ~MessageThreadQueueDrainer() override { stopTimer(); }
        void timerCallback() override { queue.drain(); }

    private:
        MessageThreadQueue& queue;
    };

    void updateEngine (bool mayResizeBlocks);
    Inputs readInputs() const noexcept;
    void publishCopies (const Inputs& in) noexcept;
    void build (const Inputs& in, PitchAndRatio pitchAndRatio);
    static bool canBuild (const Inputs& in) noexcept;
    static PitchAndRatio pitchAndRatioFor (const Inputs& in) noexcept;

    void configureChop (const Inputs& in, PitchAndRatio pitchAndRatio) noexcept;
    void updateSpindown (const Inputs& in, bool spinStart, bool spinStop, bool restart) noexcept;

    void processPiece (juce::AudioBuffer<float>& piece, int pieceStart);
    void playChop (juce::AudioBuffer<float>& piece, int pieceStart) noexcept;
    void spinDown (juce::AudioBuffer<float>& piece) noexcept;
    void finishOutput (juce::AudioBuffer<float>& piece) noexcept;
    void publishReadouts() noexcept;

    PluginProcessor& processor;
    StretcherFactory makeStretcher;
    std::unique_ptr<TimeStretchUnit> stretcher;
    ContinuousPlayback continuousPlayback;
    ChopPlayback chopPlayback;
    VarispeedSpindown varispeedSpindown;
    StftSpindown stftSpindown; // after makeStretcher: it builds its own stretcher from it
    OutputChain outputChain;

    // The state process() works with, written only by update() on the same thread.
    bool built = false;
    int32_t preparedChannels = 0;
    int32_t preparedBlockSize = 0;
    float preparedSampleRate = 0.0f;
    int32_t currentMode = 1;
    bool currentReversed = false;
    int32_t currentChopLengthId = 5;
    float currentTempo = 0.0f;
    bool reduceGain = true;
    float currentRatio = 1.0f;

    MessageThreadQueueDrainer drainer;
};
