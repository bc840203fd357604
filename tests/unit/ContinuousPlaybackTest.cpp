#include "engine/ContinuousPlayback.h"

#include "support/TestStretchers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr float sampleRate = 44100.0f;
    constexpr float channelSign[] = { 1.0f, -1.0f };

    // Plays a stereo ramp (the right channel negated) through a ContinuousPlayback and keeps
    // the live input time, so the output's values can be compared with the bookkeeping.
    struct RampPlayer
    {
        explicit RampPlayer (int blockSize, BacklogLimits limits = { 1 << 20, 1 << 22 }, int chunkSamples = GrowableAudioFifo::defaultChunkSamples)
            : playback (chunkSamples), block (2, blockSize)
        {
            stretcher.prepare (sampleRate, 2);
            EXPECT_TRUE (playback.prepare (sampleRate, 2, blockSize, limits));
        }

        // Returns the block after playback.
        const juce::AudioBuffer<float>& play (float ratio)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (c, i, channelSign[c] * static_cast<float> (inputTime + i));
            inputTime += block.getNumSamples();
            stretcher.setPitchAndRatio (0.0f, ratio);
            playback.process (block, stretcher, ratio);
            return block;
        }

        float lastOutput() const { return block.getSample (0, block.getNumSamples() - 1); }
        int64_t lastInputTime() const { return inputTime - 1; }

        RampResampler stretcher;
        ContinuousPlayback playback;
        juce::AudioBuffer<float> block;
        int64_t inputTime = 1; // the stretcher's silent history then reads as time 0 of the ramp
    };

    void expectChannelsInLockstep (const juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
            ASSERT_EQ (block.getSample (1, i), -block.getSample (0, i)) << "sample " << i;
    }
} // namespace

// With a ramp as input every output sample's value is the input time it was made from, so the
// backlog's input time must be exactly the distance from the newest input to the newest output.
TEST (ContinuousPlayback, BacklogInputTimeMatchesTheLagOfTheOutputThroughRatioChanges)
{
    RampPlayer player (480);
    constexpr float ratios[] = { 2.0f, 1.5f, 1.0f, 1.25f, 2.0f };
    for (int blockIndex = 0; blockIndex < 300; ++blockIndex)
    {
        const auto& output = player.play (ratios[(blockIndex / 7) % 5]);
        const double lag = static_cast<double> (player.lastInputTime()) - player.lastOutput();
        ASSERT_NEAR (lag, player.playback.segments().inputSamples(), 0.02) << "block " << blockIndex;
        ASSERT_EQ (player.playback.segments().outputSamples(), player.playback.backlog().size());
        expectChannelsInLockstep (output);
    }
    EXPECT_GT (player.playback.segments().count(), 1);
}

TEST (ContinuousPlayback, RatioOneKeepsNoBacklog)
{
    RampPlayer player (512);
    for (int blockIndex = 0; blockIndex < 20; ++blockIndex)
        player.play (1.0f);
    EXPECT_EQ (player.playback.backlog().size(), 0);
    EXPECT_EQ (player.playback.secondsBehindLive (sampleRate), 0.0f);
    EXPECT_EQ (player.lastOutput(), static_cast<float> (player.lastInputTime()));
}

// A backlog with tiny limits fills, stops, and drains: the output continues the slowed ramp
// until the backlog is empty and then plays the input, the channels never drifting apart.
TEST (ContinuousPlayback, FullBacklogStopsThenDrainsIntoTheLiveInput)
{
    constexpr int blockSize = 100;
    RampPlayer player (blockSize, { 1000, 4000 }, 64);

    float previous = 0.0f; // ramp time 0, the stretcher's silent history
    int blocksUntilLive = 0;
    for (; blocksUntilLive < 200; ++blocksUntilLive)
    {
        const auto& output = player.play (2.0f);
        expectChannelsInLockstep (output);
        if (output.getSample (0, 0) == static_cast<float> (player.lastInputTime() - blockSize + 1))
            break;
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_NEAR (output.getSample (0, i) - previous, 0.5f, 1e-3f) << "the slowed ramp has a gap";
            previous = output.getSample (0, i);
        }
    }
    EXPECT_TRUE (player.playback.backlog().isStopped());
    EXPECT_EQ (player.playback.backlog().capacity(), 4000);
    EXPECT_EQ (player.playback.backlog().size(), 0);
    EXPECT_EQ (player.playback.secondsBehindLive (sampleRate), 0.0f);
    // 39 blocks to fill to 3900 (the 40th append does not fit), 39 more to drain it.
    EXPECT_EQ (blocksUntilLive, 78);

    player.playback.emptyBacklog();
    player.play (2.0f);
    EXPECT_EQ (player.playback.backlog().size(), blockSize);
}

struct JumpCase
{
    const char* name;
    float ratio;
    int blocksBefore;
};

class ContinuousPlaybackJump : public ::testing::TestWithParam<JumpCase> {};

// Two players get the same input; one jumps to live. Its output must be the equal-power mix
// of the other's output (what the backlog was about to play) and the live continuation, over
// 20 ms, and the live continuation alone afterwards.
TEST_P (ContinuousPlaybackJump, CrossfadesFromTheDroppedBacklogToLiveWithEqualPower)
{
    const auto& jump = GetParam();
    constexpr int blockSize = 512;
    RampPlayer jumping (blockSize), staying (blockSize);
    for (int i = 0; i < jump.blocksBefore; ++i)
    {
        jumping.play (jump.ratio);
        staying.play (jump.ratio);
    }
    const bool hadBacklog = jumping.playback.backlog().size() > 0;

    jumping.playback.requestJumpToLive();
    const int fadeLength = jumping.playback.forwardFadeLength();
    EXPECT_EQ (fadeLength, 882);

    // After the jump the backlog starts from the jump block's own stretched output.
    const int produced = static_cast<int> (std::lround (jump.ratio * blockSize));
    const int64_t jumpBlockStart = jumping.inputTime;
    const auto liveValue = [&] (int64_t outputIndex)
    { return static_cast<double> (jumpBlockStart) + static_cast<double> (outputIndex + 1) * blockSize / produced - 1.0; };

    for (int blockIndex = 0; blockIndex < 3; ++blockIndex)
    {
        const auto& out = jumping.play (jump.ratio);
        const auto& old = staying.play (jump.ratio);
        expectChannelsInLockstep (out);
        for (int i = 0; i < blockSize; ++i)
        {
            const int64_t k = blockIndex * blockSize + i;
            double expected = hadBacklog ? liveValue (k) : old.getSample (0, i);
            if (hadBacklog && k < fadeLength)
            {
                const double angle = static_cast<double> (k + 1) / fadeLength * juce::MathConstants<double>::halfPi;
                expected = expected * std::sin (angle) + old.getSample (0, i) * std::cos (angle);
            }
            ASSERT_NEAR (out.getSample (0, i), expected, 0.02) << "output sample " << k;
        }
        if (blockIndex == 0)
        {
            EXPECT_NEAR (jumping.playback.secondsBehindLive (sampleRate), (produced - blockSize) * (double) blockSize / produced / sampleRate, 1e-6);
        }
    }
    EXPECT_EQ (jumping.playback.forwardFadeRemaining(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Jumps, ContinuousPlaybackJump,
    ::testing::Values (JumpCase { "AfterABacklogBuiltAtHalfSpeed", 2.0f, 60 },
                       JumpCase { "WithAnEmptyBacklogChangesNothing", 1.0f, 10 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
