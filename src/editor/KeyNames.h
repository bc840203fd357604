#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Note names of keys. A key is a semitone number whose name repeats every twelve; negative
// keys count down from C, so -1 is "B".
namespace KeyNames
{
juce::String noteName (int64_t key);

// The name of the key heard when `key` is shifted by `semitones`: one name near a semitone,
// two names ("C / C#") when the shift lies between semitones. Empty for a shift that is not a
// number. Computed in 64 bits, so no saved key, however large, can overflow it.
juce::String shiftedKeyText (int32_t key, float semitones);
} // namespace KeyNames
