#include "engine/GrowableAudioFifo.h"

#include <algorithm>
#include <limits>
#include <new>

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

    const bool reserved = reserveFor (capacityLimit);
    if (! reserved)
        capacityLimit = minimumCapacity = 0;

    chunksClaimed.store (0, std::memory_order_relaxed);
    chunksReadied.store (0, std::memory_order_relaxed);
    readyChunksTaken.store (0, std::memory_order_relaxed);
    newestUnreadiedChunk.store (-1, std::memory_order_relaxed);

    readPosition = writePosition = 0;
    currentCapacity = minimumCapacity;
    canGrow = growableDefault;
    stopped = false;
    return reserved;
}

// Sizes the memory and the chunk tables for a capacity, every size in 64 bits, and leaves
// nothing reserved when any of it cannot be had.
bool GrowableAudioFifo::reserveFor (int capacity)
{
    numFreeChunks = 0;
    // One slot more than the capacity needs: a full queue may start part-way into a chunk. A
    // chunk is in a slot, free (returned from one), or readied ahead and not yet taken. The
    // first two together never outnumber the slots, as free chunks are taken before any other;
    // the readied ones are at most maxChunksReady more.
    const int64_t slots = capacity > 0 ? (static_cast<int64_t> (capacity) + chunkSamples - 1) / chunkSamples + 1 : 0;
    const int64_t chunks = slots > 0 ? slots + maxChunksReady : 0;
    std::size_t samplesNeeded = 0;
    const bool fits = chunks <= std::numeric_limits<int>::max()
                   && ! __builtin_mul_overflow (static_cast<std::size_t> (channels) * static_cast<std::size_t> (chunks),
                                                static_cast<std::size_t> (chunkSamples), &samplesNeeded);

    if (fits && (memory.size() == samplesNeeded || memory.reserve (samplesNeeded)))
    {
        try
        {
            chunkOfSlot.assign (static_cast<std::size_t> (slots), -1);
            freeChunks.resize (static_cast<std::size_t> (chunks));
            numSlots = static_cast<int> (slots);
            numChunks = static_cast<int> (chunks);
            return true;
        }
        catch (const std::bad_alloc&) {}
    }

    memory.release();
    chunkOfSlot.clear();
    freeChunks.clear();
    numSlots = numChunks = 0;
    return false;
}

float* GrowableAudioFifo::chunkStart (int channel, int64_t position) const noexcept
{
    const auto slot = static_cast<size_t> ((position / chunkSamples) % numSlots);
    return chunkData (channel, chunkOfSlot[slot]);
}

float* GrowableAudioFifo::chunkData (int channel, int chunk) const noexcept
{
    const auto index = static_cast<size_t> (channel) * static_cast<size_t> (numChunks) + static_cast<size_t> (chunk);
    return memory.data() + index * static_cast<size_t> (chunkSamples);
}

void GrowableAudioFifo::takeChunkFor (int64_t position) noexcept
{
    int chunk = 0;
    if (numFreeChunks > 0)
    {
        chunk = freeChunks[static_cast<size_t> (--numFreeChunks)];
    }
    else if (const int taken = readyChunksTaken.load (std::memory_order_relaxed); taken < chunksReadied.load (std::memory_order_acquire))
    {
        chunk = readyChunks[static_cast<size_t> (taken % maxChunksReady)];
        readyChunksTaken.store (taken + 1, std::memory_order_release);
    }
    else
    {
        chunk = chunksClaimed.fetch_add (1, std::memory_order_relaxed);
        newestUnreadiedChunk.store (chunk, std::memory_order_relaxed);
    }
    chunkOfSlot[static_cast<size_t> ((position / chunkSamples) % numSlots)] = chunk;
}

void GrowableAudioFifo::populateAhead (int chunksAhead) noexcept
{
    const std::lock_guard<std::mutex> hold (configuring);
    // A chunk the queue took before any was readied may be only partly written yet. Populating
    // leaves its contents alone, and the system skips the pages it backs already.
    if (const int newest = newestUnreadiedChunk.load (std::memory_order_relaxed); newest >= 0)
        for (int c = 0; c < channels; ++c)
            memory.populate (static_cast<std::size_t> (chunkData (c, newest) - memory.data()), static_cast<std::size_t> (chunkSamples));

    const int wanted = std::clamp (chunksAhead, 0, maxChunksReady);
    for (int readied = chunksReadied.load (std::memory_order_relaxed);
         readied - readyChunksTaken.load (std::memory_order_acquire) < wanted && numChunks > 0;
         ++readied)
    {
        // No one else writes a chunk claimed here until it has passed through the ring.
        const int chunk = chunksClaimed.fetch_add (1, std::memory_order_relaxed);
        for (int c = 0; c < channels; ++c)
            memory.touch (static_cast<std::size_t> (chunkData (c, chunk) - memory.data()), static_cast<std::size_t> (chunkSamples));
        readyChunks[static_cast<size_t> (readied % maxChunksReady)] = chunk;
        chunksReadied.store (readied + 1, std::memory_order_release);
    }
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
        while (static_cast<int64_t> (size()) + numSamples > currentCapacity && grow()) {}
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
