#include "engine/StftSpindown.h"

#include "engine/EngineLimits.h"
#include "engine/BlockPieces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The lower the tempo heard, the slower the rate falls, so the end of the spin drags out
    // instead of stopping while the last beat is still recognisable.
    float fallDivisorFor (float heardTempo) noexcept
    {
        struct Band
        {
            float below, divisor;
        };
        constexpr Band bands[] { { 0.5f, 90.0f }, { 2.0f, 60.0f }, { 5.0f, 30.0f }, { 20.0f, 3.0f } };
        for (const auto& band : bands)
            if (heardTempo < band.below)
                return band.divisor;
        return 1.0f;
    }
} // namespace

StftSpindown::StftSpindown (const StretcherFactory& makeStretcher)
    : stretcher (makeStretcher (stretcherSeed))
{
}

bool StftSpindown::configure (double newRate, int32_t numChannels, int32_t newBlockSize, float newTempo, float newRatio)
{
    const auto newSampleRate = static_cast<float> (newRate);
    const bool formatChanged = numChannels != channels || EngineLimits::differs (newSampleRate, sampleRate);
    channels = numChannels;
    sampleRate = newSampleRate;
    tempo = EngineLimits::usableTempo (newTempo);
    engineRatio = EngineLimits::positiveOr (newRatio, 1.0f);
    blockSize = std::max (1, newBlockSize);

    prepared = channels >= 1 && channels <= EngineLimits::maxChannels && sampleRate > 0.0f && std::isfinite (sampleRate);
    if (prepared)
    {
        stretcher->prepare (sampleRate, channels);
        stretcher->setPitchAndRatio (0.0f, 1.0f);
        // A queue whose memory could not be reserved earlier is tried again.
        if (formatChanged || outputFifo.maxCapacity() == 0)
        {
            const auto capacity = static_cast<int> (std::min<int64_t> (static_cast<int64_t> (sampleRate) * queueSeconds, std::numeric_limits<int>::max()));
            outputFifo.configure (channels, capacity, capacity, false);
        }
        prepared = outputFifo.maxCapacity() > 0;
        sizeStretchBuffer();
        crossfadeLength = static_cast<int32_t> (sampleRate * (crossfadeMs / 1000.0f));
    }
    reset();
    return prepared;
}

void StftSpindown::populateQueueAhead() noexcept
{
    // A spin fills the queue at up to twice the rate, far less than two chunks a tenth of a second.
    outputFifo.populateAhead (2);
}

void StftSpindown::growBlockSize (int32_t newBlockSize)
{
    if (newBlockSize <= blockSize)
        return;
    blockSize = newBlockSize;
    if (prepared)
        sizeStretchBuffer();
}

// Room for the stretcher's longest output for one block, one sample more for its rounding.
void StftSpindown::sizeStretchBuffer()
{
    const int samples = static_cast<int> (std::ceil (static_cast<float> (blockSize) * standstillRatio)) + 1;
    stretchBuffer.setSize (channels, samples, false, false, true);
}

void StftSpindown::setLengthBars (float newBars) noexcept
{
    bars = newBars;
    updateRateStep();
}

void StftSpindown::setTempo (float newTempo) noexcept
{
    tempo = EngineLimits::usableTempo (newTempo);
    updateRateStep();
}

void StftSpindown::setRatio (float newRatio) noexcept
{
    engineRatio = EngineLimits::positiveOr (newRatio, 1.0f);
}

void StftSpindown::updateRateStep() noexcept
{
    const float seconds = beatsPerBar * (60.0f / tempo) * bars;
    const float samples = std::trunc (seconds * sampleRate);
    rateStep = samples > 0.0f ? 1.0f / samples : 0.0f;
}

void StftSpindown::reset() noexcept
{
    updateRateStep();
    rate.store (1.0f, std::memory_order_relaxed);
    primedSamples = 0;
    startLatency = 0;
    priming = true;
    crossfadeRemaining.fill (crossfadeLength);
    stretcher->reset();
    outputFifo.clear();
}

void StftSpindown::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! prepared || buffer.getNumChannels() != channels)
        return;

    // The buffers hold the stretcher's output for one prepared block; a longer host block goes
    // through in pieces rather than growing them here.
    forEachPiece (buffer, channels, blockSize, [this] (juce::AudioBuffer<float>& piece, int) { processPiece (piece); });
}

void StftSpindown::processPiece (juce::AudioBuffer<float>& block) noexcept
{
    const float currentRate = rate.load (std::memory_order_relaxed);
    const float heardTempo = tempo / engineRatio * currentRate;
    // Rate 0: the spin is over and stays silent until reset.
    if (! (heardTempo > 0.0f))
    {
        block.clear();
        return;
    }

    const float fall = 1.0f - currentRate;
    stretcher->setPitchAndRatio (fall * lowestPitch, (standstillRatio - 1.0f) * fall + 1.0f);
    if (startLatency == 0)
        startLatency = stretcher->latencySamples();
    stretcher->process (block, stretchBuffer);
    const int produced = stretchBuffer.getNumSamples();
    queueStretched (currentRate);

    if (priming && ! finishPriming (produced))
        return;

    // A queue that runs short holds the spin: the live block passes and the rate waits. This
    // happens right after priming, until the stretcher has got a block ahead.
    const int n = block.getNumSamples();
    if (outputFifo.size() < n)
        return;

    // A full queue takes nothing more until reset (very slow spins fill it). Once it cannot
    // fill another block the spin ends here, instead of holding on the live signal for good.
    const float decrement = rateStep / fallDivisorFor (heardTempo) * static_cast<float> (n);
    const bool queueRunsOut = outputFifo.isStopped() && outputFifo.size() < 2 * n;
    const bool isLastBlock = decrement >= currentRate || queueRunsOut;
    playQueued (block, isLastBlock);
    rate.store (isLastBlock ? 0.0f : currentRate - decrement, std::memory_order_relaxed);
}

// The volume follows the rate.
void StftSpindown::queueStretched (float currentRate) noexcept
{
    stretchBuffer.applyGain (currentRate);
    outputFifo.write (stretchBuffer, stretchBuffer.getNumSamples());
}

// The live signal passes until the stretcher has produced its start-up latency, which is then
// dropped from the queue so the stretched signal starts with the first input of the spin.
bool StftSpindown::finishPriming (int produced) noexcept
{
    primedSamples += produced;
    if (primedSamples < startLatency)
        return false;
    outputFifo.drop (startLatency);
    priming = false;
    return true;
}

void StftSpindown::playQueued (juce::AudioBuffer<float>& block, bool isLastBlock) noexcept
{
    const int n = block.getNumSamples();
    stretchBuffer.setSize (channels, n, false, false, true);
    outputFifo.read (stretchBuffer, n);

    for (int c = 0; c < channels; ++c)
    {
        float* out = block.getWritePointer (c);
        const float* queued = stretchBuffer.getReadPointer (c);
        auto& remaining = crossfadeRemaining[static_cast<size_t> (c)];
        for (int i = 0; i < n; ++i)
        {
            if (remaining > 0)
            {
                const float liveWeight = static_cast<float> (remaining) / static_cast<float> (crossfadeLength);
                out[i] = liveWeight * out[i] + (1.0f - liveWeight) * queued[i];
                --remaining;
            }
            else
            {
                out[i] = queued[i];
            }
        }

        // The queued signal already carries the rate; fading the last block from full to zero
        // ends the spin without a step, however large the rate still was.
        if (isLastBlock)
            for (int i = 0; i < n; ++i)
                out[i] *= 1.0f - static_cast<float> (i) / static_cast<float> (n);
    }
}
