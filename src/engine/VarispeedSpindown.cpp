#include "engine/VarispeedSpindown.h"

#include "engine/EngineLimits.h"
#include "engine/stretch/FiniteSamples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{
    // A copy in which infinities and NaNs become zeros; a null source copies silence.
    void copyFinite (float* destination, const float* source, int numSamples) noexcept
    {
        if (source == nullptr)
            juce::FloatVectorOperations::clear (destination, numSamples);
        else
            spectral::copyFinite (source, destination, numSamples);
    }

    int releaseLengthFor (float sampleRate) noexcept
    {
        // Rounded half to even (the default rounding mode), so 1102.5 samples become 1102.
        const float samples = std::nearbyint (sampleRate * VarispeedSpindown::releaseSeconds);
        return samples >= 1.0f ? static_cast<int> (std::min (samples, 1.0e9f)) : 1;
    }

    // Room for the longest spin of this many bars (at the slowest tempo) plus two blocks, or 0
    // when the format leaves no usable size.
    int historyCapacityFor (float bars, float sampleRate, int blockSize) noexcept
    {
        if (! (sampleRate > 0.0f))
            return 0;

        const float longestSpin = std::max (0.0f, VarispeedSpindown::beatsPerBar * (60.0f / VarispeedSpindown::slowestTempo) * bars);
        const double samples = static_cast<double> (std::ceil (longestSpin * sampleRate)) + 2.0 * blockSize + VarispeedSpindown::guardSamples;
        return samples <= std::numeric_limits<int>::max() ? static_cast<int> (samples) : 0;
    }
}

void SpindownHistory::prepare (int numChannels, int capacity)
{
    nextWrite = 0;
    if (numChannels == ring.getNumChannels() && capacity == ring.getNumSamples())
        return;

    try
    {
        ring.setSize (numChannels, capacity, false, true, false);
    }
    catch (const std::bad_alloc&)
    {
        ring = juce::AudioBuffer<float>();
    }
}

void SpindownHistory::record (const juce::AudioBuffer<float>& block, int numChannels, int numSamples) noexcept
{
    const int capacity = ring.getNumSamples();
    const int firstPart = std::min (numSamples, capacity - nextWrite);

    for (int c = 0; c < numChannels; ++c)
    {
        // A block flagged silent is recorded as silence whatever its memory holds.
        const float* source = block.hasBeenCleared() ? nullptr : block.getReadPointer (c);
        float* destination = ring.getWritePointer (c);
        copyFinite (destination + nextWrite, source, firstPart);
        copyFinite (destination, source == nullptr ? nullptr : source + firstPart, numSamples - firstPart);
    }

    nextWrite = (nextWrite + numSamples) % capacity;
}

SpindownHistory::Taps SpindownHistory::tapsAt (double position) const noexcept
{
    const double floorPosition = std::floor (position);
    const int second = static_cast<int> (floorPosition);
    const int newest = nextWrite - 1;

    Taps taps;
    taps.fraction = static_cast<float> (position - floorPosition);
    for (int k = 0; k < 4; ++k)
    {
        const int index = std::min (second - 1 + k, newest);
        taps.index[k] = index < 0 ? index + ring.getNumSamples() : index;
    }
    return taps;
}

float SpindownHistory::interpolate (int channel, const Taps& taps) const noexcept
{
    const float* samples = ring.getReadPointer (channel);
    const float before = samples[taps.index[0]];
    const float y0 = samples[taps.index[1]];
    const float y1 = samples[taps.index[2]];
    const float after = samples[taps.index[3]];

    const float a = 0.5f * (after - before) + 1.5f * (y0 - y1);
    const float b = before - 2.5f * y0 + 2.0f * y1 - 0.5f * after;
    const float c = 0.5f * (y1 - before);
    const float f = taps.fraction;
    return ((a * f + b) * f + c) * f + y0;
}

bool VarispeedSpindown::configure (double newSampleRate, int numChannels, int maxBlockSize, float newTempo)
{
    sampleRate = static_cast<float> (newSampleRate);
    tempo = EngineLimits::usableTempo (newTempo);
    blockSize = std::max (1, maxBlockSize);

    history.prepare (std::max (0, numChannels), historyCapacityFor (bars, sampleRate, blockSize));
    historyCapacity.store (history.capacity(), std::memory_order_relaxed);

    rate = 1.0;
    lag = 0.0;
    justStarted = false;
    releaseCounter = 0;
    phase = SpindownPhase::idle;
    updateRateStep();
    releaseLength = releaseLengthFor (sampleRate);
    publish();
    return history.capacity() > 0;
}

void VarispeedSpindown::setLengthBars (float newBars) noexcept
{
    bars = newBars;
    updateRateStep();
}

void VarispeedSpindown::setTempo (float newTempo) noexcept
{
    tempo = EngineLimits::usableTempo (newTempo);
    updateRateStep();
}

void VarispeedSpindown::growBlockSize (int maxBlockSize) noexcept { blockSize = std::max (blockSize, maxBlockSize); }

float VarispeedSpindown::spinSeconds() const noexcept
{
    const float beatSeconds = 60.0f / std::max (slowestTempo, tempo);
    return beatSeconds * beatsPerBar * bars;
}

void VarispeedSpindown::updateRateStep() noexcept
{
    if (! (sampleRate > 0.0f))
    {
        rateStep = 0.0;
        return;
    }

    double samples = std::trunc (spinSeconds() * sampleRate);
    // The lag grows during a spin; capping the length keeps it, and a block, within the history.
    if (const int capacity = history.capacity(); capacity > 0)
        samples = std::min (samples, static_cast<double> (std::max (capacity - 2 * blockSize, guardSamples) - guardSamples));

    // A zero step never ends the spin.
    rateStep = samples > 0.0 ? 1.0 / samples : 0.0;
}

void VarispeedSpindown::start() noexcept
{
    phase = SpindownPhase::spinning;
    rate = 1.0;
    releaseCounter = 0;
    justStarted = true;
    publish();
}

void VarispeedSpindown::release() noexcept
{
    if (phase != SpindownPhase::spinning && phase != SpindownPhase::finished)
        return;

    phase = SpindownPhase::releasing;
    releaseCounter = 0;
    publish();
}

// An idle unit reads nothing before start() anchors it anyway.
void VarispeedSpindown::reanchor() noexcept { justStarted = true; }

bool VarispeedSpindown::fitsHistory (int numSamples) const noexcept
{
    const bool reading = phase == SpindownPhase::spinning || phase == SpindownPhase::releasing;
    return (reading ? lag : 0.0) + numSamples + guardSamples <= history.capacity();
}

void VarispeedSpindown::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), history.numChannels());
    const int numSamples = buffer.getNumSamples();
    if (history.capacity() <= 0 || numChannels <= 0 || numSamples <= 0)
        return;

    if (! fitsHistory (numSamples))
    {
        oversizedBlocks.fetch_add (1);
        if (phase == SpindownPhase::finished)
            buffer.clear();
        publish();
        return;
    }

    history.record (buffer, numChannels, numSamples);

    if (phase == SpindownPhase::spinning || phase == SpindownPhase::releasing)
        render (buffer, numChannels, numSamples);
    else if (phase == SpindownPhase::finished)
        buffer.clear();

    if (phase == SpindownPhase::releasing && releaseCounter >= releaseLength)
        phase = SpindownPhase::idle;
    else if (phase == SpindownPhase::spinning && rate <= 0.0)
        phase = SpindownPhase::finished;
    publish();
}

void VarispeedSpindown::render (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // At the start of a spin the lag is the block's own length, so the first output sample is
    // the first sample of the block just recorded.
    lag = justStarted ? numSamples : lag + numSamples;
    justStarted = false;

    const int writeIndex = history.writeIndex();
    float* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        if (phase == SpindownPhase::releasing && releaseCounter >= releaseLength)
        {
            phase = SpindownPhase::idle; // the rest of the block is live
            break;
        }

        const double speed = rate;
        const float gain = speed <= 0.0 ? 0.0f : std::min (static_cast<float> (speed) / fadeRate, 1.0f);
        float live = 0.0f;
        if (phase == SpindownPhase::releasing)
            live = static_cast<float> (++releaseCounter) / static_cast<float> (releaseLength);

        const auto taps = history.tapsAt (writeIndex - lag);
        for (int c = 0; c < numChannels; ++c)
        {
            const float slowed = gain > 0.0f ? history.interpolate (c, taps) * gain * (1.0f - live) : 0.0f;
            // The live sample is left out entirely while it has no weight, so a non-finite
            // input cannot reach the output through a zero factor.
            channels[c][i] = live > 0.0f ? slowed + channels[c][i] * live : slowed;
        }

        lag -= speed;
        if (phase == SpindownPhase::spinning)
            advanceRate();
    }
}

void VarispeedSpindown::advanceRate() noexcept
{
    rate -= rateStep;
    // Subtracting 1/n n times can leave a remainder of a few ulps, which would keep the spin
    // going for one sample more than its length; anything under half a step is the end.
    if (rate < 0.5 * rateStep)
        rate = 0.0;
}

void VarispeedSpindown::publish() noexcept
{
    rateCopy.store (static_cast<float> (rate));
    lagCopy.store (static_cast<int32_t> (lag));
    phaseCopy.store (static_cast<int32_t> (phase));
}
