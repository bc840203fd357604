#pragma once

#include "engine/ReservedSampleMemory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// A multichannel first-in-first-out sample queue whose capacity doubles from a minimum up to a
// maximum as it fills, and which stops accepting samples once it is full at the maximum until
// it is emptied.
//
// Growth never allocates or copies: configure() reserves the maximum as address space, split
// into chunks that are handed out as the write position enters them and taken back as the read
// position leaves them. Returned chunks are reused first, so the memory actually touched stays
// close to the most the queue has held, however long it runs. All channels share one read and
// one write position, so they always hold the same number of samples.
//
// configure() allocates; everything else is real-time safe.
class GrowableAudioFifo
{
public:
    static constexpr int defaultChunkSamples = 1 << 16;

    explicit GrowableAudioFifo (int chunkSamples = defaultChunkSamples);

    // Empties the queue and sets it up for the given channels and capacity limits. Returns false
    // when the memory cannot be reserved; the queue then has no capacity and stops at the first
    // write.
    bool configure (int numChannels, int minCapacity, int maxCapacity, bool growable);

    // Appends numSamples from the start of each source channel (zeros for channels the source
    // lacks). Returns the samples appended per channel: all of them, what still fits at the
    // maximum, or none once stopped.
    int write (const juce::AudioBuffer<float>& source, int numSamples) noexcept;

    // Moves up to numSamples of the oldest samples to the start of each destination channel and
    // returns how many; destination samples beyond that are left untouched.
    int read (juce::AudioBuffer<float>& destination, int numSamples) noexcept;

    // Copies up to numSamples of the oldest samples without removing them.
    int peek (juce::AudioBuffer<float>& destination, int numSamples) const noexcept;

    // Discards up to numSamples of the oldest samples and returns how many.
    int drop (int numSamples) noexcept;

    // Discards everything and accepts samples again, with growth allowed as configured.
    void clear() noexcept;

    // Doubles the capacity up to the maximum. Returns false, and allows no further growth, when
    // the capacity is already at the maximum.
    bool grow() noexcept;

    int size() const noexcept { return static_cast<int> (writePosition - readPosition); }
    int capacity() const noexcept { return currentCapacity; }
    int maxCapacity() const noexcept { return capacityLimit; }
    int numChannels() const noexcept { return channels; }
    bool isStopped() const noexcept { return stopped; }
    bool canStillGrow() const noexcept { return canGrow; }

    // Samples per channel of memory written at least once since configure(): what the queue
    // costs in resident memory.
    int64_t touchedSamplesPerChannel() const noexcept { return static_cast<int64_t> (chunksClaimed.load (std::memory_order_relaxed)) * chunkSamples; }

    // Any thread but the audio thread, while the queue runs: keeps up to chunksAhead (at most
    // maxChunksReady) fresh chunks written once and ready for the queue to take when it next
    // grows, so that the audio thread does not stop for the system while it backs their pages.
    // A queue that keeps growing (a backlog while playing slower than real time) otherwise does
    // that once per page of memory. Waits while configure() runs.
    void populateAhead (int chunksAhead) noexcept;
    static constexpr int maxChunksReady = 2;

    // The address space behind the queue, for a tool that watches which pages the system backs.
    const ReservedSampleMemory& reservedMemory() const noexcept { return memory; }

private:
    template <typename Visit>
    int walk (int64_t from, int numSamples, Visit&& visit) const noexcept;

    bool reserveFor (int capacity);
    float* chunkStart (int channel, int64_t position) const noexcept;
    float* chunkData (int channel, int chunk) const noexcept;
    void takeChunkFor (int64_t position) noexcept;
    void returnChunkOf (int64_t position) noexcept;

    const int chunkSamples;
    ReservedSampleMemory memory;
    std::vector<int> chunkOfSlot; // physical chunk holding each logical chunk, indexed modulo the slot count
    std::vector<int> freeChunks;  // a stack, so the most recently returned (already touched) chunk is reused first
    int numFreeChunks = 0;
    int numSlots = 0;
    int numChunks = 0; // physical chunks: one per slot, and room for those readied ahead
    // Fresh chunks (never used since configure) are claimed in order by either thread; the
    // count is what the queue has touched. Chunks readied ahead pass to the audio thread
    // through a ring of maxChunksReady, whose counters order the readying thread's writes to a
    // chunk before the audio thread's.
    std::atomic<int> chunksClaimed { 0 };
    std::array<int, maxChunksReady> readyChunks {};
    std::atomic<int> chunksReadied { 0 };
    std::atomic<int> readyChunksTaken { 0 };
    std::atomic<int> newestUnreadiedChunk { -1 }; // the fresh chunk the audio thread claimed last, if any
    std::mutex configuring; // held by configure() and populateAhead(), never by the audio thread

    int channels = 0;
    int minimumCapacity = 0;
    int capacityLimit = 0;
    int currentCapacity = 0;
    bool growableDefault = false;
    bool canGrow = false;
    bool stopped = false;
    int64_t readPosition = 0;
    int64_t writePosition = 0;
};
