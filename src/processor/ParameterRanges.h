#pragma once

// The range and default of each continuous host parameter, in the units sessions and automation
// store, declared once: the processor creates its parameters from them, and the edit helpers,
// sliders and dialogs clamp, step and label by them.
struct ParameterRange
{
    float lowest;
    float highest;
    float defaultValue;

    // Out-of-range values are pulled in; a value that is not a number passes unchanged.
    constexpr float clamp (float value) const noexcept { return value < lowest ? lowest : (value > highest ? highest : value); }
};

namespace ParameterRanges
{
inline constexpr ParameterRange speed { -12.0f, 0.0f, 0.0f };  // semitones
inline constexpr ParameterRange pitch { -12.0f, 12.0f, 0.0f }; // semitones
inline constexpr ParameterRange stretch { 0.5f, 1.0f, 1.0f };  // playback speed factor, pitch kept
} // namespace ParameterRanges
