#pragma once

#include "engine/output/LimiterChannel.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <span>
#include <vector>

// One LimiterChannel per audio channel, built for one sample rate.
class LimiterBank
{
public:
    // Allocates: replaces every channel with channelCount new ones configured for sampleRate.
    void rebuild (double sampleRate, int channelCount);

    // Limits channels 0 .. min(block channels, bank channels) - 1 in place; further channels
    // pass unlimited.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // The largest look-ahead of the channels; 0 without channels.
    int latencySamples() const noexcept;

    std::span<const std::unique_ptr<LimiterChannel>> channels() const noexcept { return limiters; }

private:
    std::vector<std::unique_ptr<LimiterChannel>> limiters;
};

// Resets every channel given (null entries are skipped): each behaves as if preceded by
// silence at unity gain.
void resetLimiterChannels (std::span<const std::unique_ptr<LimiterChannel>> channels) noexcept;
