/*
 * Keeps one separately allocated limiter per channel, runs each on its own channel of a block, and
 * reports the longest look-ahead as the latency of the whole bank.
 */
#include "engine/output/LimiterBank.h"

#include <algorithm>

void LimiterBank::rebuild (double sampleRate, int channelCount)
{
    // The old limiters are destroyed here with their state, so a span obtained earlier from
    // channels() must not be used after a rebuild.
    limiters.clear();

    for (auto c = 0; c < channelCount; ++c)
    {
        auto limiter = std::make_unique<LimiterChannel>();
        limiter->configure (sampleRate);
        limiters.push_back (std::move (limiter));
    }
}

void LimiterBank::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto count = std::min (block.getNumChannels(), limiters.size());

    for (size_t c = 0; c < count; ++c)
        limiters[c]->process (block.getChannelPointer (c), (int) block.getNumSamples());
}

int LimiterBank::latencySamples() const noexcept
{
    auto latency = 0;

    for (const auto& limiter : limiters)
        latency = std::max (latency, limiter->lookaheadSamples());

    return latency;
}

void resetLimiterChannels (std::span<const std::unique_ptr<LimiterChannel>> channels) noexcept
{
    for (const auto& limiter : channels)
        if (limiter != nullptr)
            limiter->reset();
}
