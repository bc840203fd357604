#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// Where a varispeed spin-down stands. The values are what phaseCopy publishes.
enum class SpindownPhase : int32_t
{
    idle = 0,
    spinning = 1,
    finished = 2,
    releasing = 3
};

// A ring of the most recent output, read back at fractional positions. Recording replaces
// infinities and NaNs by zeros: the reader interpolates across four neighbours, so one bad
// sample would otherwise poison every read near it for as long as it stays in the ring.
class SpindownHistory
{
public:
    // The four ring positions around a fractional read position, and the fraction past the
    // second one.
    struct Taps
    {
        int index[4];
        float fraction;
    };

    // Allocates a zeroed ring when the shape changes and keeps the recorded content otherwise.
    // Either way the next recording starts at the beginning of the ring. When the memory cannot
    // be had the ring is left empty, with a capacity of 0.
    void prepare (int numChannels, int capacity);

    // Appends the first numChannels channels of the block, wrapping at the end of the ring.
    // The block must not be longer than the ring.
    void record (const juce::AudioBuffer<float>& block, int numChannels, int numSamples) noexcept;

    // Taps around `position`, counted in the ring's own positions (negative values lie one lap
    // back). No tap lies past the newest recorded sample, so the reader never plays a stale one.
    Taps tapsAt (double position) const noexcept;

    // Catmull-Rom cubic through the four taps of one channel.
    float interpolate (int channel, const Taps& taps) const noexcept;

    int capacity() const noexcept { return ring.getNumSamples(); }
    int numChannels() const noexcept { return ring.getNumChannels(); }

    // The ring position the next recording goes to; the newest sample lies just before it.
    int writeIndex() const noexcept { return nextWrite; }

private:
    juce::AudioBuffer<float> ring;
    int nextWrite = 0;
};

// Spin-down that slows the output down like a turntable losing power: the output is recorded
// into a history and played back from it at a rate falling linearly from 1 to 0 over the spin
// length (two bars by default), so speed and pitch drop together. Below a quarter speed the
// volume follows the rate down; at rate 0 the output is silent until release() fades the live
// signal back in over 0.1 s.
//
// configure() allocates and runs when the engine builds; every other operation is real-time
// safe. The public atomics are the copies other threads may read.
class VarispeedSpindown
{
public:
    static constexpr float beatsPerBar = 4.0f;
    static constexpr float fadeRate = 0.25f;       // the volume follows the rate below it
    static constexpr float releaseSeconds = 0.1f;  // the crossfade back to the live signal
    static constexpr float slowestTempo = 40.0f;   // slower tempos spin no longer than this one
    static constexpr int guardSamples = 8;         // room the reader keeps from the ring's ends

    // Stores the format, sizes the history for the longest spin of the current length (the
    // length at the slowest tempo) plus two blocks, and returns to Idle with the rate at 1.
    // Returns false when the history cannot be allocated; the unit then leaves every block
    // untouched.
    bool configure (double sampleRate, int numChannels, int maxBlockSize, float tempo);

    void setLengthBars (float newBars) noexcept;
    void setTempo (float newTempo) noexcept;

    // A larger host block; the history keeps its size and a block that no longer fits it is
    // passed through and counted in oversizedBlocks.
    void growBlockSize (int maxBlockSize) noexcept;

    // Begins a spin at rate 1, its read position anchored to the start of the next block.
    void start() noexcept;

    // From Spinning or Finished: crossfades to the live signal over releaseLength samples, the
    // rate frozen where it was.
    void release() noexcept;

    // Anchors the read position of a running spin to the start of the next block again, as
    // after a host transport start.
    void reanchor() noexcept;

    // Records the block and, while spinning or releasing, replaces it with the history played
    // at the falling rate. Blocks too long for the history pass unchanged (silenced once the
    // spin has finished) and leave the state as it is.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    SpindownPhase getPhase() const noexcept { return phase; }
    double getRateStep() const noexcept { return rateStep; }
    int getReleaseLength() const noexcept { return releaseLength; }

    std::atomic<float> rateCopy { 1.0f };
    std::atomic<int32_t> lagCopy { 0 };
    std::atomic<int32_t> phaseCopy { static_cast<int32_t> (SpindownPhase::idle) };
    std::atomic<int32_t> oversizedBlocks { 0 };
    std::atomic<int32_t> historyCapacity { 0 }; // written only by configure()

private:
    float spinSeconds() const noexcept;
    void updateRateStep() noexcept;
    bool fitsHistory (int numSamples) const noexcept;
    void render (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void advanceRate() noexcept;
    void publish() noexcept;

    float sampleRate = 0.0f;
    float tempo = 0.0f;
    int blockSize = 512;
    float bars = 2.0f;
    SpindownHistory history;
    SpindownPhase phase = SpindownPhase::idle;
    double rate = 1.0;
    double rateStep = 0.0;
    double lag = 0.0; // from the newest recorded sample back to the read position
    bool justStarted = false;
    int releaseLength = 0;
    int releaseCounter = 0;
};
