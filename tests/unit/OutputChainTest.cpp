/*
 * Plays noise and sine blocks through an OutputChain and compares the result with what its dry,
 * serial reverb and parallel reverb paths should give. The switch tests rebuild the expected
 * crossfade from reverb units run separately on the same input. Others feed the chain odd blocks,
 * such as oversize ones or ones with a non-finite sample, and check what state survives. The
 * limiter is tested for its peak, its delay and its delayed audio across a new prepare. Random
 * generators have fixed seeds, so each run hears the same noise.
 */
#include "engine/output/OutputChain.h"

#include "support/RealtimeGuard.h"
#include "unit/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int channels = 2;
    constexpr int blockSize = 512;
    // That is 8 blocks of 512 and 314 samples more, so a fade ends inside its ninth block.
    constexpr int fadeLength = 4410; // 0.1 s

    struct Setting
    {
        bool useReverb;
        int reverbType;
    };

    juce::AudioBuffer<float> noiseBlock (juce::Random& random, float level, int channelCount = channels, int samples = blockSize)
    {
        return noiseBuffer (random, channelCount, samples, level);
    }

    // Plays blocks of noise through the chain with one setting.
    void playNoise (OutputChain& chain, juce::Random& random, int blocks, float level, Setting setting, bool limiterEnabled)
    {
        for (auto block = 0; block < blocks; ++block)
        {
            auto buffer = noiseBlock (random, level);
            chain.process (buffer, setting.useReverb, setting.reverbType, limiterEnabled);
        }
    }

    std::unique_ptr<OutputChain> preparedChain (double rate = sampleRate)
    {
        auto chain = std::make_unique<OutputChain>();
        chain->prepare (rate, channels, blockSize);
        return chain;
    }

    // Each reverb unit run on its own on the chain's input: what the chain's paths would give
    // without a fade.
    struct ReferencePaths
    {
        ReferencePaths()
        {
            serial.prepare (sampleRate, channels, blockSize);
            parallel.prepare (sampleRate, channels, blockSize);
        }

        // Type 1 is the serial unit, any other number the parallel one. The cast gives both
        // branches the common base type that the conditional needs.
        ReverbUnit& unitFor (int type) { return type == 1 ? static_cast<ReverbUnit&> (serial) : parallel; }

        // Works on a copy, so the input stays usable as the dry signal. Each call moves the unit's
        // state on by one block, so call it once per block and type.
        juce::AudioBuffer<float> output (const juce::AudioBuffer<float>& input, int type)
        {
            auto buffer = input;
            unitFor (type).process (juce::dsp::AudioBlock<float> (buffer));
            return buffer;
        }

        SerialReverbUnit serial;
        ParallelReverbUnit parallel;
    };
}

// Switches must be listed in rising block order, since the test walks them with a single iterator.
struct SwitchCase
{
    const char* name;
    Setting initial;
    std::vector<std::pair<int, Setting>> switches; // block index, new setting
};

void PrintTo (const SwitchCase& scenario, std::ostream* out) { *out << scenario.name; }

class OutputChainSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P (OutputChainSwitchTest, SwitchCrossfadesOverATenthOfASecondWithBothPathsRunning)
{
    const auto& scenario = GetParam();
    auto chain = preparedChain();
    ReferencePaths references;
    juce::Random random (9);

    auto current = scenario.initial;
    auto previous = current;
    // As if the last switch were long past, so no fade is expected at first. Half the maximum
    // leaves room for the 40 * 512 samples added below.
    auto samplesSinceSwitch = std::numeric_limits<int>::max() / 2;
    auto nextSwitch = scenario.switches.begin();

    for (auto block = 0; block < 40; ++block)
    {
        if (nextSwitch != scenario.switches.end() && nextSwitch->first == block)
        {
            // An unfinished fade is dropped here: the path chosen last counts as fully present
            // when the next fade begins.
            previous = current;
            current = nextSwitch->second;
            if (current.useReverb)
                references.unitFor (current.reverbType).reset(); // the new room starts empty
            samplesSinceSwitch = 0;
            ++nextSwitch;
        }

        const auto input = noiseBlock (random, 0.3f);
        // Both units run on every block, used or not, so the outgoing room keeps its tail through
        // the fade.
        const auto serialOut = references.output (input, 1);
        const auto parallelOut = references.output (input, 2);
        const auto path = [&] (Setting setting, int c, int i)
        {
            return ! setting.useReverb ? input.getSample (c, i)
                 : setting.reverbType == 1 ? serialOut.getSample (c, i) : parallelOut.getSample (c, i);
        };

        auto buffer = input;
        chain->process (buffer, current.useReverb, current.reverbType, false);

        // The fade's share of this block ramps the new path's gain in equal steps from
        // (L - R + 1) / L towards (L - R + k) / L, R being the fade left and k its part here.
        const auto fadeLeft = std::max (0, fadeLength - samplesSinceSwitch);
        // In the ninth block after a switch 4096 samples are done and 314 left, so fadeHere is
        // 314, startGain 4097/4410 and endGain 4410/4410 = 1.
        const auto fadeHere = std::min (blockSize, fadeLeft);
        const auto startGain = (double) (fadeLength - fadeLeft + 1) / fadeLength;
        const auto endGain = (double) (fadeLength - fadeLeft + fadeHere) / fadeLength;
        for (auto i = 0; i < blockSize; ++i)
        {
            // Dividing by fadeHere leaves the last sample one step short of endGain. With no fade
            // left fadeHere is 0, and the condition keeps the division from being reached.
            const auto newGain = i < fadeHere ? startGain + i * (endGain - startGain) / fadeHere : 1.0;
            for (auto c = 0; c < channels; ++c)
            {
                const auto expected = newGain * path (current, c, i) + (1.0 - newGain) * path (previous, c, i);
                ASSERT_NEAR (buffer.getSample (c, i), expected, 2e-6) << "block " << block << " sample " << i << " channel " << c;
            }
        }
        samplesSinceSwitch += blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Switches, OutputChainSwitchTest,
    ::testing::Values (SwitchCase { "SerialOff", { true, 1 }, { { 3, { false, 1 } } } },
                       SwitchCase { "ParallelOn", { false, 1 }, { { 3, { true, 2 } } } },
                       // Back to the parallel room after using it: it restarts empty.
                       SwitchCase { "TypeChanges", { true, 2 }, { { 3, { true, 1 } }, { 15, { true, 2 } } } },
                       // Off to on and back within one fade.
                       SwitchCase { "SwitchDuringFade", { false, 1 }, { { 2, { true, 1 } }, { 5, { false, 1 } } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (OutputChainTest, FirstSettingIsTakenWithoutAFade)
{
    auto chain = preparedChain();
    ReferencePaths references;
    juce::Random random (10);

    const auto input = noiseBlock (random, 0.3f);
    auto buffer = input;
    chain->process (buffer, true, 2, false);

    // Even the first sample is fully wet; a fade would have started it at a gain of 1/4410.
    EXPECT_EQ (maxDifference (buffer, references.output (input, 2)), 0.0f);
}

TEST (OutputChainTest, OversizeBlockEndsAFadeAndPassesUnchanged)
{
    auto chain = preparedChain();
    juce::Random random (11);

    playNoise (*chain, random, 3, 0.3f, { true, 1 }, false);

    auto fading = noiseBlock (random, 0.3f);
    chain->process (fading, false, 1, false); // the fade to dry starts

    // After one block 3898 samples of the fade are left. The 513-sample block exceeds the prepared
    // size and must come out dry at once; the 512-sample one after it shows that the fade does not
    // resume.
    for (const auto samples : { blockSize + 1, blockSize })
    {
        const auto input = noiseBlock (random, 0.3f, channels, samples);
        auto buffer = input;
        chain->process (buffer, false, 1, false);
        EXPECT_EQ (maxDifference (buffer, input), 0.0f) << samples << " samples";
    }
}

class OutputChainBadSampleTest : public ::testing::TestWithParam<float> {};

TEST_P (OutputChainBadSampleTest, BlockIsSilencedAndEveryStateStartsAfresh)
{
    auto chain = preparedChain();
    juce::Random random (12);

    // Loud enough for the limiter to work and the reverb to build a tail.
    playNoise (*chain, random, 8, 3.0f, { true, 1 }, true);

    auto bad = noiseBlock (random, 3.0f);
    // One bad sample in one channel must silence the whole block in both.
    bad.setSample (1, 100, GetParam());
    chain->process (bad, true, 1, true);
    EXPECT_EQ (bad.getMagnitude (0, blockSize), 0.0f);

    // From here on the chain sounds exactly like one that never played.
    auto fresh = preparedChain();
    for (auto block = 0; block < 6; ++block)
    {
        // Block 0 is silence, so a leftover tail or delayed sample would stand out by itself; the
        // loud odd blocks then put limiter and reverb to work on identical input.
        const auto input = noiseBlock (random, block % 2 == 0 ? 0.0f : 3.0f);
        auto afterBad = input;
        auto afterNothing = input;
        chain->process (afterBad, true, 1, true);
        fresh->process (afterNothing, true, 1, true);
        ASSERT_EQ (maxDifference (afterBad, afterNothing), 0.0f) << "block " << block;
        if (block == 0)
        {
            EXPECT_EQ (afterBad.getMagnitude (0, blockSize), 0.0f); // no old tail, no delayed audio
        }
    }
}

INSTANTIATE_TEST_SUITE_P (NonFinite, OutputChainBadSampleTest,
                          ::testing::Values (std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity()));

class OutputChainLimiterTest : public ::testing::TestWithParam<RateCase> {};

TEST_P (OutputChainLimiterTest, SineSixDecibelsOverFullScaleIsLimitedOnlyWhenEnabled)
{
    const auto [rate, latency] = GetParam();
    auto limited = preparedChain (rate);
    auto unlimited = preparedChain (rate);
    EXPECT_EQ (limited->limiterLatencySamples(), latency);

    auto limitedPeak = 0.0f;
    for (auto block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> input (channels, blockSize);
        // The phase runs on across blocks, so no step at a block edge adds a peak of its own.
        for (auto c = 0; c < channels; ++c)
            for (auto i = 0; i < blockSize; ++i)
                input.setSample (c, i, 2.0f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (block * blockSize + i) / rate));

        auto limitedBuffer = input;
        auto unlimitedBuffer = input;
        limited->process (limitedBuffer, false, 1, true);
        unlimited->process (unlimitedBuffer, false, 1, false);

        limitedPeak = std::max (limitedPeak, limitedBuffer.getMagnitude (0, blockSize));
        ASSERT_EQ (maxDifference (unlimitedBuffer, input), 0.0f) << "block " << block;
    }

    // The peak covers all 40 blocks, so the onset must be held too. The lower bound below rejects
    // a limiter that turns the signal down more than needed.
    EXPECT_LE (limitedPeak, 1.0f);
    EXPECT_GT (limitedPeak, 0.99f);
}

// Both look-aheads are about 5 ms in whole samples: 0.005 * 44100 = 220.5 and 0.005 * 48000 = 240.
INSTANTIATE_TEST_SUITE_P (Rates, OutputChainLimiterTest,
                          ::testing::Values (RateCase { 44100.0, 220 }, RateCase { 48000.0, 240 }));

TEST (OutputChainTest, PreparingForAnotherBlockSizeKeepsTheLimitersDelayedAudio)
{
    auto chain = preparedChain();
    juce::Random random (13);

    // Never above 0.5, so the limiter has nothing to turn down and the delayed samples can be
    // compared exactly.
    const auto first = noiseBlock (random, 0.5f);
    auto buffer = first;
    chain->process (buffer, false, 1, true);

    // Rate and channel count stay the same, so the 220 delayed samples, 292 to 511 of the first
    // block, must survive.
    chain->prepare (sampleRate, channels, 2 * blockSize);
    auto second = noiseBlock (random, 0.5f, channels, 2 * blockSize);
    chain->process (second, false, 1, true);

    // The look-ahead's worth of the first block comes out at the start of the second.
    for (auto c = 0; c < channels; ++c)
        for (auto i = 0; i < 220; ++i)
            ASSERT_EQ (second.getSample (c, i), first.getSample (c, blockSize - 220 + i)) << "channel " << c << " sample " << i;
}

TEST (OutputChainTest, ProcessNeitherAllocatesNorLocks)
{
    auto chain = preparedChain();
    juce::Random random (14);

    // Every kind of block, allocated up front.
    std::vector<juce::AudioBuffer<float>> blocks;
    for (auto i = 0; i < 40; ++i)
        blocks.push_back (noiseBlock (random, 3.0f));
    // Block 20 comes four blocks after the switch at block 16, while that fade is still running.
    blocks[20].setSample (0, 7, std::numeric_limits<float>::quiet_NaN());
    blocks.push_back (noiseBlock (random, 3.0f, 1));
    blocks.push_back (noiseBlock (random, 3.0f, 3));
    blocks.push_back (noiseBlock (random, 3.0f, channels, blockSize + 1));

    const std::vector<Setting> settings { { false, 1 }, { true, 1 }, { true, 2 }, { false, 2 }, { true, 1 } };

    std::size_t allocations = 0, locks = 0;
    {
        RealtimeGuard guard;
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            // The setting changes every 8 blocks. That is 4096 samples, less than the 4410 of a
            // fade, so a switch can fall into a running one.
            const auto setting = settings[(i / 8) % settings.size()];
            chain->process (blocks[i], setting.useReverb, setting.reverbType, i % 3 != 0);
        }
        chain->resetLimiter();
        // Read before the guard's scope closes; the checks come after it, so their own work is not
        // counted.
        allocations = guard.allocations();
        locks = guard.locks();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
}
