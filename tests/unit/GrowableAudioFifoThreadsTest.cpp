#include "engine/GrowableAudioFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
constexpr int chunk = 256;
constexpr int channels = 2;
constexpr int maxCapacity = 16 * chunk;

// Grows the queue to the maximum, empties it most of the way, grows it again, and so on, so
// that fresh, returned and readied chunks all come into use; `beforeEachStep` runs between the
// steps. Every sample holds its own index, so a chunk handed out twice, or a sample read from
// the wrong one, shows. Returns the samples read.
int runGrowingAndEmptying (GrowableAudioFifo& fifo, const std::function<void()>& beforeEachStep)
{
    juce::AudioBuffer<float> block (channels, 3 * chunk / 2), out (channels, 3 * chunk / 2);
    int written = 0, read = 0;
    for (int step = 0; step < 3000; ++step)
    {
        beforeEachStep();
        const bool filling = (step / 300) % 2 == 0;
        const int toWrite = filling ? 1 + (step * 37) % block.getNumSamples() : 1 + (step * 7) % 64;
        const int toRead = filling ? 1 + (step * 11) % 64 : 1 + (step * 29) % block.getNumSamples();
        if (fifo.size() + toWrite <= maxCapacity)
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < toWrite; ++i)
                    block.setSample (c, i, static_cast<float> (written + i) + 0.25f * static_cast<float> (c));
            written += fifo.write (block, toWrite);
        }
        const int got = fifo.read (out, std::min (toRead, fifo.size()));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < got; ++i)
            {
                const float expected = static_cast<float> (read + i) + 0.25f * static_cast<float> (c);
                if (out.getSample (c, i) != expected)
                {
                    ADD_FAILURE() << "step " << step << ", channel " << c << ": read " << out.getSample (c, i) << " for " << expected;
                    return read;
                }
            }
        read += got;
    }
    return read;
}

void expectBoundedMemory (const GrowableAudioFifo& fifo)
{
    // What the queue holds at most, a partly used chunk at either end, and the readied ones.
    EXPECT_LE (fifo.touchedSamplesPerChannel(), maxCapacity + (2 + GrowableAudioFifo::maxChunksReady) * chunk);
}
} // namespace

TEST (GrowableAudioFifoThreads, ChunksReadiedBetweenWritesKeepTheOrderAndTheMemoryBounded)
{
    GrowableAudioFifo fifo (chunk);
    ASSERT_TRUE (fifo.configure (channels, chunk, maxCapacity, true));
    EXPECT_GT (runGrowingAndEmptying (fifo, [&] { fifo.populateAhead (GrowableAudioFifo::maxChunksReady); }), 20 * maxCapacity);
    expectBoundedMemory (fifo);
}

// Built with the thread sanitizer too, which then reports any write to a chunk on one thread
// that is not ordered before the other thread's use of it.
TEST (GrowableAudioFifoThreads, ChunksReadiedOnAnotherThreadWhileTheQueueRuns)
{
    GrowableAudioFifo fifo (chunk);
    ASSERT_TRUE (fifo.configure (channels, chunk, maxCapacity, true));
    std::atomic<bool> done { false };
    std::thread readying ([&]
    {
        while (! done.load())
        {
            fifo.populateAhead (GrowableAudioFifo::maxChunksReady);
            std::this_thread::yield();
        }
    });
    // The first chunks then come readied.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (fifo.touchedSamplesPerChannel() < GrowableAudioFifo::maxChunksReady * chunk && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_EQ (fifo.touchedSamplesPerChannel(), GrowableAudioFifo::maxChunksReady * chunk) << "chunks readied ahead";

    EXPECT_GT (runGrowingAndEmptying (fifo, [] { std::this_thread::yield(); }), 20 * maxCapacity);
    done.store (true);
    readying.join();
    expectBoundedMemory (fifo);
}
