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

// The sample rates the engine plays at; at any other it passes its input through. Every size the
// units derive from a rate in this range fits their 32-bit counts.
inline constexpr float lowestSampleRate = 1000.0f;
inline constexpr float highestSampleRate = 3072000.0f; // 16 times 192 kHz

// The longest block the units are prepared for: a host's longer blocks are processed in pieces
// of this length, so a block size a host names never becomes a size that overflows.
inline constexpr int32_t longestBlock = 1 << 16;

// The tempo a unit assumes when it has none it can use.
inline constexpr float fallbackTempo = 120.0f;

// A positive finite value, or the fallback.
inline float positiveOr (float value, float fallback) noexcept { return value > 0.0f && std::isfinite (value) ? value : fallback; }

inline float usableTempo (float bpm) noexcept { return positiveOr (bpm, fallbackTempo); }

inline float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

// Written as a negated equality so that NaN counts as a change.
inline bool differs (float a, float b) noexcept { return ! (a == b); }
} // namespace EngineLimits
