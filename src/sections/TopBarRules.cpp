/*
 * Turns plain values into the next state, a text, a verdict or a target, without keeping state or
 * changing a parameter. The reverb functions test `useReverb` before the type, so the type counts
 * only while the reverb is on. The tempo fixer works in two stages: tempoFixerTarget picks a whole
 * tempo or refuses, and speedForTempo turns a tempo into semitones.
 */
#include "sections/TopBarRules.h"

#include "processor/HostParameters.h"

#include <cmath>
#include <limits>

namespace topBarRules
{
namespace
{
// In semitones: -11.995 counts as -12, -11.98 does not.
constexpr float inPlaceTolerance = 0.01f;
}

Model::Reverb nextReverbState (bool useReverb, int32_t reverbType)
{
    if (! useReverb)
        return { true, ReverbKind::serial };
    if (reverbType == ReverbKind::serial)
        return { true, ReverbKind::parallel };
    // Switching off also resets the type, so the next click starts again from serial.
    return { false, ReverbKind::serial };
}

juce::String reverbCaption (bool useReverb, int32_t reverbType)
{
    if (! useReverb)
        return "Reverb";
    return reverbType == ReverbKind::serial ? "Serial" : "Parallel";
}

juce::String reverbHint (bool useReverb, int32_t reverbType)
{
    // Each text tells what the click does next.
    if (! useReverb)
        return "Click to turn on the serial reverb module.";
    if (reverbType == ReverbKind::serial)
        return "Click to turn on the parallel reverb module.";
    return "Click to turn off the reverb module.";
}

bool isAtSemitones (float semitones, float target)
{
    return std::abs (semitones - target) < inPlaceTolerance;
}

bool isStretchAtSemitones (float stretchFactor, float target)
{
    // A factor of 0.5 gives 12 * log2(0.5) = -12.
    return isAtSemitones (12.0f * std::log2 (stretchFactor), target);
}

bool isForwardIdle (bool isPlaying, float secondsBehindLive)
{
    // Hundredths rounded half to even, as the lag readout shows them.
    return ! (isPlaying && std::nearbyint (secondsBehindLive * 100.0f) > 0.0f);
}

bool isForwardDisabled (int playbackMode, bool spinning, bool idle)
{
    return idle || playbackMode == PlaybackMode::chop || spinning;
}

juce::String forwardHint (int playbackMode, bool spinning, bool idle)
{
    // Chop is tested first, so its text wins over spin-down and idle.
    if (playbackMode == PlaybackMode::chop)
        return "Unavailable in Chop mode. Chop catches up by itself at every window.";
    if (spinning)
        return "Unavailable during a vinyl spindown.";
    if (idle)
        return "Unavailable while live. The output is already playing the live input.";
    return "Click to fast-forward the audio if it's slowed and too far behind.";
}

int32_t steppedWorkingKey (int32_t key, int step)
{
    // Widened first, so the sum cannot overflow before the range test.
    const int64_t stepped = static_cast<int64_t> (key) + step;
    // Stepping up from 2147483647 gives 2147483648, which becomes note 8. Adding 12 before the
    // second % keeps negative remainders in 0..11.
    if (stepped > std::numeric_limits<int32_t>::max() || stepped < std::numeric_limits<int32_t>::min())
        return static_cast<int32_t> (((stepped % 12) + 12) % 12);
    return static_cast<int32_t> (stepped);
}

std::optional<float> keyFixerPitch (float pitch, float keyTotal)
{
    if (! std::isfinite (keyTotal))
        return std::nullopt;
    // floor keeps the fraction positive below zero too: -3.3 gives 0.7, so the pitch rises by 0.3.
    const float above = keyTotal - std::floor (keyTotal);
    return above <= 0.5f ? pitch - above : pitch + (1.0f - above);
}

float driftFromWhole (float value)
{
    return std::abs (value - std::round (value));
}

std::optional<float> tempoFixerTarget (float effectiveTempo, float originalTempo)
{
    if (! std::isfinite (effectiveTempo) || ! std::isfinite (originalTempo) || ! (originalTempo > 0.0f))
        return std::nullopt;
    const float whole = std::round (effectiveTempo);
    if (! (whole > 0.0f))
        return std::nullopt;
    return whole;
}

float speedForTempo (float originalTempo, float targetTempo)
{
    // From 120 to 90 this gives about -4.98; a faster target is clamped to 0.
    return parameterInfo (HostParameter::speed).range.clamp (-12.0f * std::log2 (originalTempo / targetTempo));
}
} // namespace topBarRules
