#pragma once

#include "processor/StateTree.h"

#include <optional>

// The decisions of the top bar's one-click tools, apart from the buttons that make them, so that
// each rule reads as what it is.
namespace topBarRules
{
// 33 1/3 rpm played at 45: the stored semitone shift, kept as it always was (the exact ratio
// gives -5.1955129, and saved sessions rely on this value).
inline constexpr float rpm33Semitones = -5.1955285f;

// Off → serial → parallel → off. A restored "off, parallel" also turns on serial.
Model::Reverb nextReverbState (bool useReverb, int32_t reverbType);
juce::String reverbCaption (bool useReverb, int32_t reverbType);
juce::String reverbHint (bool useReverb, int32_t reverbType);

// Whether a halftime or 33 1/3 setting is already in place, by semitones of speed or of a
// stretch factor. The tolerance is strict, and a value that is not a number is never in place.
bool isAtSemitones (float semitones, float target);
bool isStretchAtSemitones (float stretchFactor, float target);

// Nothing to catch up: the transport stops, or the lag rounds to no hundredth of a second.
bool isForwardIdle (bool isPlaying, float secondsBehindLive);
bool isForwardDisabled (int playbackMode, bool spinning, bool idle);
juce::String forwardHint (int playbackMode, bool spinning, bool idle);

// One key up or down. The key is unbounded, but a step past the 32-bit range keeps only its
// note, so the name goes on stepping instead of the number wrapping to a far-away key.
int32_t steppedWorkingKey (int32_t key, int step);

// The pitch that puts a key total on a whole semitone: down when at most half a semitone above
// one, else up. None for a total that is not a number.
std::optional<float> keyFixerPitch (float pitch, float keyTotal);

// The distance to the nearest whole number (halves away from zero).
float driftFromWhole (float value);

// The whole tempo the tempo fixer aims at, or none when no sound target exists: a tempo that is
// not a number, rounds to 0 or less, or an original tempo that is not a positive number.
std::optional<float> tempoFixerTarget (float effectiveTempo, float originalTempo);

// The speed in semitones at which `originalTempo` plays at `targetTempo`, within -12..0.
float speedForTempo (float originalTempo, float targetTempo);
} // namespace topBarRules
