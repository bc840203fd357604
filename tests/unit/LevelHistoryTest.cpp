/*
 * Checks how audio blocks become the points of a level display: how many samples make a point, how
 * a peak is scaled and smoothed, and how many points wait to be read. Tests feed blocks through
 * append and take the points out with drain, which empties the history, so each count covers what
 * came since the last drain. Some tests also read or set the history's fields directly. The last
 * one runs append and drain on two threads that share the ring's read and write indices.
 */
#include "processor/LevelHistory.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
juce::AudioBuffer<float> constantBlock (int length, float value)
{
    juce::AudioBuffer<float> block (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), value, length);
    return block;
}

std::vector<float> drainAll (LevelHistory& history)
{
    std::vector<float> taken;
    history.drain ([&] (float level) { taken.push_back (level); });
    return taken;
}

// A point is due every 2560 samples, which is 2.5 blocks. After block 3 half a block is left over,
// so block 5 completes the next point exactly, and the pattern starts again.
TEST (LevelHistory, ProducesTwoPointsPerFiveBlocksOf1024)
{
    LevelHistory history;
    const auto block = constantBlock (1024, 0.1f);
    std::vector<int> pointAfterBlock;
    for (int i = 1; i <= 10; ++i)
    {
        history.append (block);
        if (! drainAll (history).empty())
            pointAfterBlock.push_back (i);
    }
    EXPECT_EQ (pointAfterBlock, (std::vector<int> { 3, 5, 8, 10 }));
}

TEST (LevelHistory, ALongBlockLeavesItsRestInTheAccumulator)
{
    LevelHistory history;
    // The accumulator counts in units of 1024 samples: 8192 samples are 8, and one point takes
    // 2.5, leaving 5.5. One append makes at most one point, so the rest comes out with later
    // calls, however short: 5.5 falls to about 3.0 and then 0.5.
    history.append (constantBlock (8192, 0.1f));
    EXPECT_EQ (drainAll (history).size(), 1u);
    EXPECT_FLOAT_EQ (history.accumulator, 5.5f);
    history.append (constantBlock (1, 0.1f));
    history.append (constantBlock (1, 0.1f));
    EXPECT_EQ (drainAll (history).size(), 2u);
}

TEST (LevelHistory, LevelsAreScaledClampedAndSmoothed)
{
    struct Case
    {
        float peak, level;
    };
    // The peak is multiplied by 1.5 and capped at 1, so 0.5 becomes 0.75 and 0.8 becomes 1. The
    // smoothed level then moves half way from its old value to the new one, and from zero that
    // gives half the level.
    for (const auto c : { Case { 1.0f, 1.0f }, Case { 0.5f, 0.75f }, Case { 0.8f, 1.0f }, Case { 0.0f, 0.0f } })
    {
        LevelHistory history;
        history.smoothedLevel = 0.0f;
        auto block = constantBlock (2560, 0.0f);
        block.setSample (1, 17, -c.peak); // the peak is an absolute value over all channels
        history.append (block);
        EXPECT_FLOAT_EQ (drainAll (history).at (0), c.level * 0.5f) << c.peak;
    }

    LevelHistory history;
    for (int i = 0; i < 3; ++i)
        history.append (constantBlock (2560, 1.0f));
    EXPECT_EQ (drainAll (history), (std::vector<float> { 0.5f, 0.75f, 0.875f }));
}

TEST (LevelHistory, VisibleCountFollowsTheViewWidth)
{
    LevelHistory history;
    // About one point for every 8.3 pixels, at least 1 and at most 356, the size of the ring.
    for (const auto& [width, count] : { std::pair { 300, 36 }, std::pair { 4, 1 }, std::pair { 4000, 356 }, std::pair { 742, 89 } })
    {
        history.setVisibleWidth (width);
        EXPECT_EQ (history.visibleCount, count) << width;
    }
}

TEST (LevelHistory, HoldsAtMost355UnreadPoints)
{
    LevelHistory history;
    const auto block = constantBlock (2560, 0.2f);
    for (int i = 0; i < 400; ++i)
        history.append (block);
    // The ring has 356 slots and one stays free, since equal indices mean empty. Of 400 points 45
    // are therefore dropped, and the single point after the drain shows that they do not turn up
    // later.
    EXPECT_EQ (drainAll (history).size(), 355u);
    history.append (block);
    EXPECT_EQ (drainAll (history).size(), 1u);
}

// One producer and one consumer thread: every point arrives once, in order. Run under a
// thread sanitizer build this also checks the ordering of the index publication.
TEST (LevelHistory, ProducerAndConsumerThreadsAgree)
{
    LevelHistory history;
    constexpr int pointsToSend = 20000;
    std::atomic<bool> producing { true };
    std::vector<float> received;

    std::thread producer ([&] {
        juce::AudioBuffer<float> block (1, 2560);
        for (int i = 0; i < pointsToSend; ++i)
        {
            // Wait for room so that no point is dropped and the sequence can be checked.
            while ((history.writeIndex.load() + 1) % 356 == history.readIndex.load())
                std::this_thread::yield();
            block.clear();
            // The highest value, 99 / 150 = 0.66, becomes 0.99 after scaling, so the cap never
            // hides a difference between points.
            block.setSample (0, 0, static_cast<float> (i % 100) / 150.0f);
            // Without this each point would depend on the one before. Now i = 30 gives 0.2 * 1.5 *
            // 0.5 = 0.15 by itself.
            history.smoothedLevel = 0.0f;
            history.append (block);
        }
        producing = false;
    });

    // The flag is read before the indices: once it is false the last point has been published, so
    // unequal indices still show what is left to drain.
    while (producing.load() || history.readIndex.load() != history.writeIndex.load())
        history.drain ([&] (float level) { received.push_back (level); });
    producer.join();

    ASSERT_EQ (received.size(), static_cast<size_t> (pointsToSend));
    for (int i = 0; i < pointsToSend; ++i)
        ASSERT_FLOAT_EQ (received[(size_t) i], static_cast<float> (i % 100) / 150.0f * 1.5f * 0.5f) << i;
}
} // namespace
