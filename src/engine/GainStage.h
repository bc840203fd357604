#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The first stage of every block: conditions the host's input before the stretcher sees it.
namespace GainStage
{
    // A 1.5 dB cut that leaves headroom for the stretcher's and the reverb's peaks.
    inline constexpr float gain = 0.84139514f; // 10^(-1.5/20)

    // Turns infinities and NaNs into silence, since one of them would otherwise live on in the
    // stretcher's history and the backlog, then applies the cut unless it is switched off.
    void process (juce::AudioBuffer<float>& block, bool reduceGain) noexcept;
}
