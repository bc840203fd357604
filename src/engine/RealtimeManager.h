#pragma once

#include "engine/ChopPlayback.h"
#include "engine/ContinuousPlayback.h"
#include "engine/EngineReadouts.h"
#include "engine/EngineSettings.h"
#include "engine/StftSpindown.h"
#include "engine/TimeStretchUnit.h"
#include "engine/VarispeedSpindown.h"
#include "engine/output/OutputChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

// The live playback engine. Its owner calls prepare() when the host prepares, and update()
// then process() for every block of the audio callback: update() brings the engine in line
// with the block's settings, building the DSP parts when the format changes; process() renders
// the block in place. The engine reads nothing but the settings and the transport it is handed,
// and publishes what other threads may read in readouts().
class RealtimeManager
{
public:
    using StretcherFactory = std::function<std::unique_ptr<TimeStretchUnit> (uint32_t seed)>;

    static constexpr uint32_t stretcherSeed = 1592612839;
    static constexpr int32_t minMinutes = 2;       // backlog capacity bounds, in minutes of input
    static constexpr int32_t maxMinutes = 16;      // played at the slowest speed
    static constexpr int32_t maxSlowSemitone = -12; // the slowest speed

    // Builds nothing until the first prepare() or update().
    explicit RealtimeManager (StretcherFactory makeStretcher = makeStftStretcher);
    ~RealtimeManager();

    RealtimeManager (const RealtimeManager&) = delete;
    RealtimeManager& operator= (const RealtimeManager&) = delete;

    // When the host prepares: update(), and the buffers may also be resized for a new block size.
    // Neither throws: a format the engine does not play, or memory the system refuses, leaves
    // the engine or a part of it passing its input, and readouts().passThroughReasons says why.
    void prepare (const EngineSettings& settings);

    // Audio thread, before every process(). Real-time safe except when the sample rate or the
    // channel count changed, which rebuilds the format-dependent parts. The transport is the
    // host's at the block's first sample.
    void update (const EngineSettings& settings, const ChopTransport& transport = {});

    // Audio thread: renders the block in place. Blocks longer than the prepared size (at most
    // EngineLimits::longestBlock) are rendered in pieces of that size. Passes the block
    // untouched while the engine is not built (no playable format, or its memory refused) or
    // when its channel count is not the prepared one.
    void process (juce::AudioBuffer<float>& buffer);

    const EngineReadouts& readouts() const noexcept { return published; }

    // Any thread but the audio thread, every so often while the engine runs (a tenth of a second
    // is plenty): has the system back the memory the backlog grows into next, and the memory
    // the spin-down's queue fills next. Played slower than real time, the backlog grows into
    // fresh memory all the time, as the queue does in a first spin-down, and the audio thread
    // would otherwise wait for the system at every new page of it. Waits while the engine is
    // being prepared; never holds up the audio thread.
    void populateMemoryAhead() noexcept
    {
        continuousPlayback.populateBacklogAhead();
        stftSpindown.populateQueueAhead();
    }

    // The latency an engine with the product's stretcher has once it has run with these
    // settings: the stretcher's latency at the ratio of the mode plus the limiter's look-ahead
    // unless disabled, 0 for a format it cannot build. Pure arithmetic; any thread.
    static int32_t latencyFor (const EngineSettings& settings) noexcept;

    // The capacity bounds of the backlog at a sample rate, in samples per channel.
    static BacklogLimits backlogLimitsFor (float sampleRate) noexcept;

    static std::unique_ptr<TimeStretchUnit> makeStftStretcher (uint32_t seed);

    // The units whose own atomics other threads read (grid and crossfade readouts, spin-down
    // rate and phase). They live as long as the engine.
    const ChopPlayback& getChopPlayback() const noexcept { return chopPlayback; }
    const VarispeedSpindown& getVarispeedSpindown() const noexcept { return varispeedSpindown; }
    const StftSpindown& getStftSpindown() const noexcept { return stftSpindown; }

    // Where the backlog lives, for a look at its memory; also lives as long as the engine.
    const ContinuousPlayback& getContinuousPlayback() const noexcept { return continuousPlayback; }

    // What the diagnostics report prints under its log heading. The engine logs nothing on the
    // audio thread, so it stays empty.
    const juce::String debugLog;

private:
    struct PitchAndRatio
    {
        float semitones, ratio;
    };

    struct Format
    {
        float sampleRate = 0.0f;
        int32_t numChannels = 0;
        int32_t maxBlockSize = 0;
        bool operator== (const Format&) const = default;
    };

    void updateEngine (const EngineSettings& in, bool mayResizeBlocks);
    static EngineSettings madeSafe (const EngineSettings& settings) noexcept;
    void publishCopies (const EngineSettings& in) noexcept;
    void build (const EngineSettings& in, PitchAndRatio pitchAndRatio);
    void resizeBlocks (int32_t maxBlockSize);
    void standDown (uint32_t reasons) noexcept;
    void refuse (const Format& format) noexcept;
    static bool canBuild (const EngineSettings& in) noexcept;
    static PitchAndRatio pitchAndRatioFor (const EngineSettings& in) noexcept;

    void configureChop (const EngineSettings& in, PitchAndRatio pitchAndRatio) noexcept;
    void updateSpindown (const EngineSettings& in, bool spinStart, bool spinStop, bool restart) noexcept;

    void processPiece (juce::AudioBuffer<float>& piece, int pieceStart);
    void playChop (juce::AudioBuffer<float>& piece, int pieceStart) noexcept;
    void spinDown (juce::AudioBuffer<float>& piece) noexcept;
    void finishOutput (juce::AudioBuffer<float>& piece) noexcept;
    void publishReadouts() noexcept;

    EngineReadouts published;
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
    int32_t currentMode = ModelValues{}.playbackMode;
    bool currentReversed = false;
    int32_t currentChopLengthId = ModelValues{}.chopLengthId;
    float currentTempo = 0.0f;
    bool reduceGain = true;
    float currentRatio = 1.0f;
    ChopTransport transport;
    Format refusedFormat; // the last format whose memory was refused, if any
};
