#pragma once

#include "engine/EngineLimits.h"

#include "engine/GrowableAudioFifo.h"
#include "engine/TimeStretchUnit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Spin-down that slows the output through a time-stretcher of its own: as the rate falls from
// 1 to 0 the pitch glides from 0 to -12 semitones and the time ratio rises from 1 to 5, and the
// stretched output, scaled by the rate, is queued and played from the queue. While the
// stretcher fills its latency the live signal passes untouched; then a 0.4 s crossfade moves
// to the stretched signal. Where the tempo heard gets very low the fall slows down, so the
// last beats drag out; the block that reaches rate 0 fades out and every later block is silent.
// A spin so slow that it fills the queue ends the same way once the queue runs out. A reset
// unit starts a new spin with its first process() call.
//
// configure() and growBlockSize() allocate; everything else is real-time safe as long as blocks
// stay within the prepared block size (longer ones are processed in pieces of that size).
class StftSpindown
{
public:
    using StretcherFactory = std::function<std::unique_ptr<TimeStretchUnit> (uint32_t seed)>;

    static constexpr uint32_t stretcherSeed = 1592612840;
    static constexpr float standstillRatio = 5.0f; // time ratio at rate 0
    static constexpr float lowestPitch = -12.0f;  // semitones at rate 0
    static constexpr float crossfadeMs = 400.0f;  // from the live signal into the stretched one
    static constexpr float beatsPerBar = 4.0f;
    static constexpr int32_t queueSeconds = 80;   // 40 s of input stretched to half speed

    explicit StftSpindown (const StretcherFactory& makeStretcher);

    // Prepares the stretcher and, when the channel count or sample rate changed, the output
    // queue; sizes the buffers for blocks of up to blockSize samples; ends with reset(). A tempo
    // that is not positive counts as 120 BPM, a ratio that is not positive as 1. Returns false
    // when the format is unusable (no channels, more than 16, no sample rate) or the queue's
    // memory cannot be reserved; the unit then leaves every block as it is.
    bool configure (double sampleRate, int32_t numChannels, int32_t blockSize, float tempo, float ratio);

    // Grows the buffers for longer blocks; smaller sizes keep what is there.
    void growBlockSize (int32_t newBlockSize);

    void setLengthBars (float newBars) noexcept;
    void setTempo (float newTempo) noexcept;

    // The playback engine's time ratio: the tempo heard is the tempo divided by it.
    void setRatio (float newRatio) noexcept;

    // Back to the start of a spin: rate 1, priming, queue empty, stretcher history cleared.
    void reset() noexcept;

    // Any thread but the audio thread: see RealtimeManager::populateMemoryAhead().
    void populateQueueAhead() noexcept;
    const GrowableAudioFifo& queue() const noexcept { return outputFifo; }

    // Replaces the block in place with the spin-down output. A block whose channel count is not
    // the configured one is left as it is.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // 1 at the start of a spin, 0 at its end; other threads read it for display.
    std::atomic<float> rate { 1.0f };

private:
    void processPiece (juce::AudioBuffer<float>& block) noexcept;
    void queueStretched (float currentRate) noexcept;
    bool finishPriming (int produced) noexcept;
    void playQueued (juce::AudioBuffer<float>& block, bool isLastBlock) noexcept;
    void updateRateStep() noexcept;
    void sizeStretchBuffer();

    std::unique_ptr<TimeStretchUnit> stretcher;
    GrowableAudioFifo outputFifo;
    juce::AudioBuffer<float> stretchBuffer; // the stretcher's output, then the queued samples played

    bool prepared = false;
    int32_t channels = 2;
    float sampleRate = 0.0f;
    float tempo = EngineLimits::fallbackTempo;
    float engineRatio = 1.0f;
    int32_t blockSize = 512;
    float bars = 2.0f;
    float rateStep = 0.0f; // nominal fall of the rate per sample

    int32_t crossfadeLength = 0;
    std::array<int32_t, EngineLimits::maxChannels> crossfadeRemaining {};
    int32_t primedSamples = 0;
    int32_t startLatency = 0; // 0 until the first block of a spin asks the stretcher
    bool priming = true;
};
