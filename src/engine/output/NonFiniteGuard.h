#pragma once

#include <juce_dsp/juce_dsp.h>

#include <bit>
#include <cstdint>

// True when any sample is an infinity or a NaN. Tests the exponent bits directly, so the
// check survives compilers told to assume finite arithmetic. Stops at the first such sample.
inline bool containsNonFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;

    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        const auto* samples = block.getChannelPointer (c);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if ((std::bit_cast<std::uint32_t> (samples[i]) & exponentBits) == exponentBits)
                return true;
    }

    return false;
}
