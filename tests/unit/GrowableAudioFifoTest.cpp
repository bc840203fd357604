/*
 * Checks a multichannel sample queue that stores audio in chunks and may grow up to a set maximum.
 * Blocks carrying a numbered ramp are written, and reads must continue that ramp in every channel,
 * which shows lost, repeated or misplaced samples. A queue is configured before use; a write that
 * finds no room at the maximum stops it, and only clear makes it accept samples again. The last
 * two tests watch what the calls cost: allocations, locks and page faults.
 */
#include "engine/GrowableAudioFifo.h"

#include "support/PageWaits.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace
{
    // Larger than any ramp value used here, so channels cannot share a value, and small enough
    // that a float still holds each sum exactly.
    constexpr float channelOffset = 1.0e5f;

    // Channel c holds the ramp start, start + 1, ... shifted by c * channelOffset, so any
    // sample read from the wrong place, or from another channel, shows.
    juce::AudioBuffer<float> rampBlock (int numChannels, int numSamples, int start)
    {
        juce::AudioBuffer<float> block (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                block.setSample (c, i, static_cast<float> (start + i) + c * channelOffset);
        return block;
    }

    // Reads `count` samples and checks that every channel continues the ramp from `expectedStart`.
    void expectReadsRamp (GrowableAudioFifo& fifo, int count, int expectedStart)
    {
        juce::AudioBuffer<float> destination (fifo.numChannels(), count);
        // ASSERT leaves only this helper, so a caller carries on after a failure here.
        ASSERT_EQ (fifo.read (destination, count), count);
        for (int c = 0; c < fifo.numChannels(); ++c)
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (destination.getSample (c, i), static_cast<float> (expectedStart + i) + c * channelOffset) << "channel " << c << " sample " << i;
    }
} // namespace

TEST (GrowableAudioFifo, KeepsOrderAcrossChunksAndManyLapsAndTouchesOnlyWhatItHolds)
{
    constexpr int chunk = 8;
    GrowableAudioFifo fifo (chunk);
    ASSERT_TRUE (fifo.configure (3, 40, 40, false));

    int written = 0, read = 0;
    for (int step = 0; step < 2000; ++step)
    {
        // Writes cycle through 1 to 13 samples and reads through 1 to 11, against chunks of 8, so
        // blocks start at changing offsets and some span chunks. Writes average more than reads,
        // which keeps the queue near full.
        const int toWrite = 1 + (step * 7) % 13;
        // A block that does not fit is skipped, because trying to write it would stop the queue
        // for the rest of the test.
        if (fifo.size() + toWrite <= fifo.capacity())
            written += fifo.write (rampBlock (3, toWrite, written), toWrite);
        const int toRead = std::min (fifo.size(), 1 + (step * 5) % 11);
        expectReadsRamp (fifo, toRead, read);
        read += toRead;
        ASSERT_EQ (fifo.size(), written - read);
    }
    EXPECT_GT (read, 100 * fifo.capacity());

    // Chunks that were read are reused, so memory stays within the capacity plus a partly
    // used chunk at either end, however far the positions have travelled.
    EXPECT_LE (fifo.touchedSamplesPerChannel(), 40 + 2 * chunk);
}

TEST (GrowableAudioFifo, PeekLeavesSamplesAndShortReadsLeaveTheRestOfTheDestination)
{
    GrowableAudioFifo fifo (4);
    ASSERT_TRUE (fifo.configure (2, 16, 16, false));
    fifo.write (rampBlock (2, 6, 0), 6);

    juce::AudioBuffer<float> destination (2, 10);
    destination.clear();
    EXPECT_EQ (fifo.peek (destination, 10), 6);
    EXPECT_EQ (fifo.size(), 6);

    // Wiping what peek delivered makes sure the values checked below come from read. The -1 at
    // index 9 lies beyond the 6 samples available, so it must survive.
    destination.applyGain (0.0f);
    for (int c = 0; c < 2; ++c)
        destination.setSample (c, 9, -1.0f);
    EXPECT_EQ (fifo.read (destination, 10), 6);
    EXPECT_EQ (destination.getSample (1, 5), 5.0f + channelOffset);
    EXPECT_EQ (destination.getSample (1, 9), -1.0f);
    EXPECT_EQ (fifo.size(), 0);
}

// Both lists run in parallel, one entry per append, and the last append must take 0, since the
// test goes on to expect a stopped queue.
struct GrowthCase
{
    // Becomes the suffix of the test's name, so it must be unique and free of spaces.
    const char* name;
    int minCapacity, maxCapacity;
    bool growable;
    int blockSize;
    std::vector<int> expectedWritten;  // per append
    std::vector<int> expectedCapacity; // after each append
};

class GrowableAudioFifoGrowth : public ::testing::TestWithParam<GrowthCase> {};

// Appends blocks without reading and checks what each append takes, the capacity it leaves
// and when the queue stops; then that everything it took reads back in order, in every channel
// alike, and that emptying it restores acceptance.
TEST_P (GrowableAudioFifoGrowth, DoublesUpToTheMaximumThenStopsWithChannelsInLockstep)
{
    const auto& growth = GetParam();
    GrowableAudioFifo fifo (16);
    ASSERT_TRUE (fifo.configure (2, growth.minCapacity, growth.maxCapacity, growth.growable));

    int total = 0;
    for (size_t i = 0; i < growth.expectedWritten.size(); ++i)
    {
        // The block starts at `total`, the count really taken, so the ramp stays unbroken even
        // after a partial write.
        const int written = fifo.write (rampBlock (2, growth.blockSize, total), growth.blockSize);
        EXPECT_EQ (written, growth.expectedWritten[i]) << "append " << i;
        EXPECT_EQ (fifo.capacity(), growth.expectedCapacity[i]) << "append " << i;
        // A partial write does not stop the queue: when 150 of 200 samples are taken it still
        // runs, and the next append, which takes nothing, stops it.
        EXPECT_EQ (fifo.isStopped(), written == 0) << "append " << i;
        total += written;
    }
    EXPECT_EQ (fifo.write (rampBlock (2, 1, total), 1), 0) << "a stopped queue takes nothing, not even what would fit";

    expectReadsRamp (fifo, total, 0);
    EXPECT_EQ (fifo.write (rampBlock (2, 1, 0), 1), 0) << "an empty queue stays stopped until it is emptied";

    fifo.clear();
    EXPECT_FALSE (fifo.isStopped());
    EXPECT_EQ (fifo.canStillGrow(), growth.growable);
    // Limited to the present capacity, so this write fits whether or not the queue can grow.
    const int again = std::min (growth.blockSize, fifo.capacity());
    EXPECT_EQ (fifo.write (rampBlock (2, again, 7), again), again);
    expectReadsRamp (fifo, again, 7);
}

// In the first case 130 samples exceed 100 and double the capacity to 200, then 260 double it to
// 400. 390 still fit, but 520 do not, so the fourth append takes nothing and leaves room for 10.
// In the third case the second doubling is cut from 400 to the maximum of 300.
INSTANTIATE_TEST_SUITE_P (
    Appends, GrowableAudioFifoGrowth,
    ::testing::Values (
        GrowthCase { "GrowsTwiceThenStops", 100, 400, true, 130, { 130, 130, 130, 0 }, { 200, 400, 400, 400 } },
        GrowthCase { "AppendReachingTheMaximumWritesWhatFits", 100, 150, true, 200, { 150, 0 }, { 150, 150 } },
        GrowthCase { "MaximumNotAPowerOfTwoOfTheMinimum", 100, 300, true, 90, { 90, 90, 90, 0 }, { 100, 200, 300, 300 } },
        GrowthCase { "FixedCapacityStopsAtTheFirstMisfit", 64, 64, false, 50, { 50, 0 }, { 64, 64 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (GrowableAudioFifo, GrowsReadsAndStopsWithoutAllocatingOrLocking)
{
    GrowableAudioFifo fifo (1024);
    ASSERT_TRUE (fifo.configure (2, 4096, 65536, true));
    const auto block = rampBlock (2, 3000, 0);
    juce::AudioBuffer<float> destination (2, 1000);

    // Created after the queue, block and destination, whose own allocations would otherwise be
    // counted.
    RealtimeGuard guard;
    // Each pass adds 3000 samples and takes 1000. After 32 passes 64000 are held, so the next 3000
    // exceed 65536 and end the loop.
    while (! fifo.isStopped())
    {
        fifo.write (block, block.getNumSamples());
        fifo.read (destination, destination.getNumSamples());
    }
    fifo.drop (fifo.size() / 2);
    fifo.clear();
    fifo.write (block, block.getNumSamples());
    // The capacity reached by growing outlasts the clear.
    EXPECT_EQ (fifo.capacity(), 65536);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}

TEST (GrowableAudioFifo, PopulatedAheadItsFreshChunksCostTheWriterNoPageFault)
{
    constexpr int chunk = 1 << 14;
    const auto block = rampBlock (2, 4096, 0);
    for (const bool populated : { false, true })
    {
        GrowableAudioFifo fifo (chunk);
        ASSERT_TRUE (fifo.configure (2, chunk, 64 * chunk, true));
        const std::vector watched { &fifo.reservedMemory() };
        long faults = 0;
        // A chunk of 16384 samples takes four blocks of 4096, so 32 writes fill eight chunks in
        // each channel, with growth from one chunk along the way.
        for (int write = 0; write < 8 * chunk / block.getNumSamples(); ++write)
        {
            if (populated)
                fifo.populateAhead (1);
            // Starts after populateAhead, so that faults taken while preparing a chunk are not
            // charged to the write.
            const PageWaits waits (watched);
            fifo.write (block, block.getNumSamples());
            faults += waits.count();
        }
        EXPECT_EQ (fifo.size(), 8 * chunk);
        if (populated)
            EXPECT_EQ (faults, 0);
        else
            EXPECT_GE (faults, 8) << "each fresh chunk of each channel faults at least once";
    }
}
