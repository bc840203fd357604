#include "engine/GainStage.h"

#include <bit>
#include <cstdint>

namespace
{
    // Tests the exponent bits, so the check survives compilers told to assume finite maths.
    bool isNonFinite (float sample) noexcept
    {
        constexpr uint32_t exponentBits = 0x7f800000u;
        return (std::bit_cast<uint32_t> (sample) & exponentBits) == exponentBits;
    }
}

void GainStage::process (juce::AudioBuffer<float>& block, bool reduceGain) noexcept
{
    // Silence needs neither the scan nor the cut, and writing to it would lose its clear flag.
    if (block.hasBeenCleared())
        return;
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        float* samples = block.getWritePointer (c);
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (isNonFinite (samples[i]))
                samples[i] = 0.0f;
    }
    if (reduceGain)
        block.applyGain (gain);
}
