/*
 * Feeds spectral::BlockDelay calls of varying length and holds each output sample against a deque
 * that delays one sample at a time. Every signal value is a small whole number or zero, which a
 * float holds exactly, so the comparison needs no tolerance.
 */
#include "engine/stretch/BlockDelay.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace
{
struct DelayCase
{
    int delay;
    std::vector<int> callLengths; // repeated until the signal is used up
};

class BlockDelayCases : public testing::TestWithParam<DelayCase>
{
};

// Calls shorter, as long as and longer than the delay, in any order, with silence fed in now
// and then, must come out as the signal delayed sample by sample.
TEST_P (BlockDelayCases, MatchesTheSignalDelayedSampleBySample)
{
    const auto& [delay, callLengths] = GetParam();
    spectral::BlockDelay blockDelay;
    blockDelay.resize (delay);
    // Holds `delay` zeros before each push, so its front is the input from `delay` samples ago;
    // with a delay of 0 it is the sample just pushed.
    std::deque<float> reference (static_cast<std::size_t> (delay), 0.0f);

    int sample = 0;
    for (int call = 0; call < 60; ++call)
    {
        const int count = callLengths[static_cast<std::size_t> (call) % callLengths.size()];
        const bool silence = call % 7 == 3;
        // -99 does not occur in the signal, so an output sample left unwritten fails the
        // comparison.
        std::vector<float> fresh (static_cast<std::size_t> (count)), delayed (static_cast<std::size_t> (count), -99.0f);
        for (auto& x : fresh)
            x = silence ? 0.0f : static_cast<float> (++sample);
        blockDelay.process (silence ? nullptr : fresh.data(), delayed.data(), count);
        for (int i = 0; i < count; ++i)
        {
            reference.push_back (fresh[static_cast<std::size_t> (i)]);
            ASSERT_EQ (delayed[static_cast<std::size_t> (i)], reference.front()) << "call " << call << ", sample " << i;
            reference.pop_front();
        }
    }
}

// The pattern lengths 3, 5 and 6 share no factor with 7, so within 60 calls the silent call falls
// on each length of a pattern.
INSTANTIATE_TEST_SUITE_P (Lengths, BlockDelayCases,
                          testing::Values (DelayCase { 0, { 5, 0, 3 } },
                                           DelayCase { 1, { 1, 4, 0 } },
                                           DelayCase { 7, { 3, 7, 11, 0, 1, 14 } },
                                           DelayCase { 64, { 63, 64, 65, 200, 1 } }));

TEST (BlockDelay, ClearingEmptiesTheRing)
{
    spectral::BlockDelay blockDelay;
    blockDelay.resize (4);
    const std::vector<float> ones (6, 1.0f);
    std::vector<float> out (6);
    blockDelay.process (ones.data(), out.data(), 3);
    blockDelay.clear();
    blockDelay.process (ones.data(), out.data(), 6);
    // The three ones stored before clear() must not come back: four zeros fill the delay, then the
    // first two of the six new ones follow.
    EXPECT_EQ (out, (std::vector<float> { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f }));
}
} // namespace
