#pragma once

#include "engine/stretch/SpectralStretch.h"

#include <cmath>
#include <cstdint>

// Bounds and small numeric rules that several parts of the engine must agree on.
namespace EngineLimits
{
// The most channels the stretcher (and so every unit after it) processes.
inline constexpr int32_t maxChannels = spectral::SpectralStretch::maxChannels;

// The slowest playback, in output samples per input sample: what speed -12 gives, and what the
// backlog and the block buffers are sized for.
inline constexpr float slowestRatio = 2.0f;

// The tempo a unit assumes when it has none it can use.
inline constexpr float fallbackTempo = 120.0f;

// A positive finite value, or the fallback.
inline float positiveOr (float value, float fallback) noexcept { return value > 0.0f && std::isfinite (value) ? value : fallback; }

inline float usableTempo (float bpm) noexcept { return positiveOr (bpm, fallbackTempo); }

inline float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

// Written as a negated equality so that NaN counts as a change.
inline bool differs (float a, float b) noexcept { return ! (a == b); }
} // namespace EngineLimits
