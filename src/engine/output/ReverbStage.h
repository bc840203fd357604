#pragma once

#include "engine/output/ParallelReverbUnit.h"
#include "engine/output/SerialReverbUnit.h"

#include <juce_dsp/juce_dsp.h>

// Runs the selected reverb unit on the output and crossfades for 0.1 s whenever the reverb is
// switched on, off or to the other type. During a fade both paths run: the previous one on a
// copy of the block, the new one on the block itself, so the old room's tail fades out
// instead of stopping.
class ReverbStage
{
public:
    // Type 1 selects the serial unit; every other type the parallel one.
    static constexpr int serialType = 1;

    // Allocates. Prepares and resets both units, sizes the copy for the largest block and
    // shortens a fade in progress to the new fade length.
    void prepare (double sampleRate, int channels, int maxBlockSize);

    // Clears both units' tails; a fade in progress continues.
    void resetUnits() noexcept;

    // The first call takes the reverb setting as it finds it; every later change of setting
    // (useReverb, or reverbType while the reverb stays on) starts a fade from the setting
    // before it and resets the newly selected room.
    void select (bool useReverb, int reverbType) noexcept;

    // Selects the setting as above, then runs the block through it.
    void process (const juce::dsp::AudioBlock<float>& block, bool useReverb, int reverbType) noexcept;

private:
    struct Setting
    {
        bool useReverb = false;
        int reverbType = serialType;
    };

    void run (Setting setting, const juce::dsp::AudioBlock<float>& block) noexcept;
    ReverbUnit& unitFor (int reverbType) noexcept;
    bool fits (const juce::dsp::AudioBlock<float>& block) const noexcept;
    void crossfade (const juce::dsp::AudioBlock<float>& block) noexcept;

    SerialReverbUnit serial;
    ParallelReverbUnit parallel;
    juce::AudioBuffer<float> previousPathBuffer;

    Setting current;
    Setting previous;
    bool hasSetting = false;
    int fadeLength = 1;
    int fadeRemaining = 0;
};
