#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The chop window lengths and smoothing presets. The engine reads the window lengths on the
// audio thread, the chop section and the diagnostics report read the names; all of them go
// through the lookups below, which treat an id outside the table as the default row.
struct ChopLengthOption
{
    int32_t id;
    const char* name;
    double beats; // window length in quarter notes
};

struct ChopSmoothOption
{
    int32_t id;
    const char* name;
    float ms;
};

inline constexpr std::array<ChopLengthOption, 9> chopLengthOptions { {
    { 0, "1/16", 0.25 },
    { 1, "1/8T", 1.0 / 3.0 },
    { 2, "1/8", 0.5 },
    { 3, "1/4", 1.0 },
    { 4, "1/2", 2.0 },
    { 5, "1 Bar", 4.0 },
    { 6, "2 Bars", 8.0 },
    { 7, "4 Bars", 16.0 },
    { 8, "8 Bars", 32.0 },
} };

inline constexpr int32_t defaultChopLengthId = 5;

inline constexpr std::array<ChopSmoothOption, 3> chopSmoothOptions { {
    { 0, "Off", 1.0f },
    { 1, "Default", 6.0f },
    { 2, "High", 40.0f },
} };

inline constexpr bool isKnownChopLength (int32_t id) noexcept
{
    return id >= 0 && id < static_cast<int32_t> (chopLengthOptions.size());
}

inline constexpr const ChopLengthOption& chopLengthOption (int32_t id) noexcept
{
    return chopLengthOptions[static_cast<std::size_t> (isKnownChopLength (id) ? id : defaultChopLengthId)];
}

// The lengths the chop window selector offers, its segments from left to right.
inline constexpr std::array<int32_t, 5> chopWindowSegmentIds { 2, 3, 4, 5, 6 };

// The smoothing row whose milliseconds lie nearest to `ms`. A tie goes to the lower row, and so
// does a value that is not a number.
inline const ChopSmoothOption& findNearestChopSmoothOption (float ms) noexcept
{
    const ChopSmoothOption* nearest = &chopSmoothOptions.front();
    for (const auto& option : chopSmoothOptions)
        if (std::abs (nearest->ms - ms) > std::abs (option.ms - ms))
            nearest = &option;
    return *nearest;
}
