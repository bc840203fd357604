#include "engine/GrowableAudioFifo.h"

#include <algorithm>

GrowableAudioFifo::GrowableAudioFifo (int chunkSamplesToUse)
    : chunkSamples (std::max (1, chunkSamplesToUse))
{
}

bool GrowableAudioFifo::configure (int numChannels, int minCapacity, int maxCapacity, bool growable)
{
    const std::lock_guard<std::mutex> hold (configuring);
    channels = std::max (0, numChannels);
    capacityLimit = std::max (0, maxCapacity);
    minimumCapacity = std::clamp (minCapacity, 0, capacityLimit);
    growableDefault = growable;

    // One slot more than the maximum needs: a full queue may start part-way into a chunk.
    numSlots = capacityLimit > 0 ? (capacityLimit + chunkSamples - 1) / chunkSamples + 1 : 0;
    const auto samplesNeeded = static_cast<std::size_t> (channels) * static_cast<std::size_t> (numSlots) * static_cast<std::size_t> (chunkSamples);
    bool reserved = memory.size() == samplesNeeded || memory.reserve (samplesNeeded);
    if (! reserved)
    {
        numSlots = 0;
        capacityLimit = minimumCapacity = 0;
    }

    chunkOfSlot.assign (static_cast<size_t> (numSlots), -1);
    freeChunks.resize (static_cast<size_t> (numSlots));
    for (int i = 0; i < numSlots; ++i)
        freeChunks[static_cast<size_t> (i)] = numSlots - 1 - i; // chunk 0 is taken first
    numFreeChunks = numSlots;
    chunksTouched.store (0, std::memory_order_relaxed);

    readPosition = writePosition = 0;
    currentCapacity = minimumCapacity;
    canGrow = growableDefault;
    stopped = false;
    return reserved;
}

float* GrowableAudioFifo::chunkStart (int channel, int64_t position) const noexcept
{
    const auto slot = static_cast<size_t> ((position / chunkSamples) % numSlots);
    const auto chunk = static_cast<size_t> (channel) * static_cast<size_t> (numSlots) + static_cast<size_t> (chunkOfSlot[slot]);
    return memory.data() + chunk * static_cast<size_t> (chunkSamples);
}

void GrowableAudioFifo::takeChunkFor (int64_t position) noexcept
{
    const int chunk = freeChunks[static_cast<size_t> (--numFreeChunks)];
    chunkOfSlot[static_cast<size_t> ((position / chunkSamples) % numSlots)] = chunk;
    if (chunk >= chunksTouched.load (std::memory_order_relaxed))
        chunksTouched.store (chunk + 1, std::memory_order_relaxed);
}

void GrowableAudioFifo::populateAhead (int chunksAhead) noexcept
{
    const std::lock_guard<std::mutex> hold (configuring);
    // The newest chunk taken may be only partly written yet; the kernel skips pages it backs.
    const int touched = chunksTouched.load (std::memory_order_relaxed);
    const int first = std::max (touched - 1, 0);
    const int count = std::clamp (touched - first + chunksAhead, 0, numSlots - first);
    const auto chunkLength = static_cast<std::size_t> (chunkSamples);
    for (int c = 0; c < channels; ++c)
        memory.populate ((static_cast<std::size_t> (c) * static_cast<std::size_t> (numSlots) + static_cast<std::size_t> (first)) * chunkLength,
                         static_cast<std::size_t> (count) * chunkLength);
}

void GrowableAudioFifo::returnChunkOf (int64_t position) noexcept
{
    auto& chunk = chunkOfSlot[static_cast<size_t> ((position / chunkSamples) % numSlots)];
    freeChunks[static_cast<size_t> (numFreeChunks++)] = chunk;
    chunk = -1;
}

// Calls visit (position, samplesDoneBefore, length) for each run of samples that lies within
// one chunk, from the given position onwards.
template <typename Visit>
int GrowableAudioFifo::walk (int64_t from, int numSamples, Visit&& visit) const noexcept
{
    int done = 0;
    while (done < numSamples)
    {
        const int64_t position = from + done;
        const int offset = static_cast<int> (position % chunkSamples);
        const int length = std::min (numSamples - done, chunkSamples - offset);
        visit (position, done, length);
        done += length;
    }
    return done;
}

int GrowableAudioFifo::write (const juce::AudioBuffer<float>& source, int numSamples) noexcept
{
    if (stopped || numSamples <= 0)
        return 0;

    // Once growth has ended, a block that does not fit stops the queue; the append during which
    // growth reached the maximum still writes what fits.
    if (currentCapacity - size() < numSamples)
    {
        if (! canGrow)
        {
            stopped = true;
            return 0;
        }
        while (size() + numSamples > currentCapacity && grow()) {}
    }

    const int count = std::min (numSamples, currentCapacity - size());
    const int sourceChannels = source.getNumChannels();
    walk (writePosition, count, [&] (int64_t position, int done, int length)
    {
        if (position % chunkSamples == 0)
            takeChunkFor (position);
        const int offset = static_cast<int> (position % chunkSamples);
        for (int c = 0; c < channels; ++c)
        {
            float* target = chunkStart (c, position) + offset;
            if (c < sourceChannels)
                std::copy_n (source.getReadPointer (c, done), length, target);
            else
                std::fill_n (target, length, 0.0f);
        }
    });
    writePosition += count;
    return count;
}

int GrowableAudioFifo::peek (juce::AudioBuffer<float>& destination, int numSamples) const noexcept
{
    const int count = std::clamp (numSamples, 0, size());
    const int copiedChannels = std::min (channels, destination.getNumChannels());
    return walk (readPosition, count, [&] (int64_t position, int done, int length)
    {
        const int offset = static_cast<int> (position % chunkSamples);
        for (int c = 0; c < copiedChannels; ++c)
            std::copy_n (chunkStart (c, position) + offset, length, destination.getWritePointer (c, done));
    });
}

int GrowableAudioFifo::drop (int numSamples) noexcept
{
    const int count = std::clamp (numSamples, 0, size());
    walk (readPosition, count, [&] (int64_t position, int, int length)
    {
        if ((position + length) % chunkSamples == 0)
            returnChunkOf (position);
    });
    readPosition += count;
    return count;
}

int GrowableAudioFifo::read (juce::AudioBuffer<float>& destination, int numSamples) noexcept
{
    return drop (peek (destination, numSamples));
}

void GrowableAudioFifo::clear() noexcept
{
    drop (size());
    canGrow = growableDefault;
    stopped = false;
}

bool GrowableAudioFifo::grow() noexcept
{
    const int grown = static_cast<int> (std::min<int64_t> (capacityLimit, 2 * static_cast<int64_t> (currentCapacity)));
    if (grown == currentCapacity)
    {
        canGrow = false;
        return false;
    }
    currentCapacity = grown;
    if (currentCapacity == capacityLimit)
        canGrow = false;
    return true;
}
