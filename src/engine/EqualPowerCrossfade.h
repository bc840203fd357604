#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class GrowableAudioFifo;

// Fades from the samples a backlog was about to play into whatever plays instead. begin()
// keeps a copy of the backlog's oldest samples; apply() then mixes them into the following
// output with a cosine falling from 1 to 0 while the new output rises with a sine, so the
// power stays constant through the fade and the waveform has no step where the jump happens.
class EqualPowerCrossfade
{
public:
    // Allocates room for fades of up to maxLength samples.
    void prepare (int numChannels, int maxLength);

    // Copies up to `length` of the backlog's oldest samples (fewer when the backlog or the
    // prepared room is shorter) and starts a fade over that many samples.
    void begin (const GrowableAudioFifo& backlog, int length) noexcept;

    // Fades the start of the block, continuing a fade that spans several blocks.
    void apply (juce::AudioBuffer<float>& block) noexcept;

    void cancel() noexcept;

    int remaining() const noexcept { return total - position; }
    bool isActive() const noexcept { return remaining() > 0; }

private:
    juce::AudioBuffer<float> fadingOut;
    int total = 0;
    int position = 0;
};
