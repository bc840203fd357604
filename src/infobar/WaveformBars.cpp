#include "infobar/WaveformBars.h"

#include <algorithm>
#include <cmath>

namespace WaveformBars
{
namespace
{
constexpr float minimumLevel = 0.05f;
constexpr uint64_t fnvOffsetBasis = 0x14650fb0739d0383ull;
constexpr uint64_t fnvPrime = 0x100000001b3ull;

// The level as drawn: never below the minimum, and NaN counts as the minimum.
float drawnLevel (float level) noexcept { return std::max (minimumLevel, level); }

// round (level × height), capped at the height before any conversion so huge levels stay defined.
int cappedHeight (float level, int viewHeight) noexcept
{
    const auto height = static_cast<float> (viewHeight);
    return static_cast<int> (std::min (height, std::round (drawnLevel (level) * height)));
}
} // namespace

int drawnLevelCount (float width, float barSpacing, std::size_t levelCount) noexcept
{
    if (barSpacing <= 0.0f)
        return 0;
    const auto perSide = static_cast<int> (width * 0.5f / barSpacing) + 1;
    return static_cast<int> (std::min (static_cast<std::size_t> (std::max (0, perSide)), levelCount));
}

std::optional<Bar> placeBar (float level, int viewHeight) noexcept
{
    if (viewHeight <= 0)
        return std::nullopt;

    const auto height = cappedHeight (level, viewHeight);
    if (height <= 0)
        return std::nullopt;

    // The half height is capped too: a bar taller than the view would otherwise start above it
    // and show nothing at all.
    const auto fullHeight = static_cast<float> (viewHeight);
    const auto half = std::min (drawnLevel (level) * fullHeight * 0.5f, fullHeight * 0.5f);
    return Bar { height, static_cast<int> (fullHeight * 0.5f - half) };
}

uint64_t hashDrawnHeights (const std::deque<float>& levels, float width, int viewHeight, float barSpacing) noexcept
{
    if (levels.empty() || viewHeight <= 0 || barSpacing <= 0.0f)
        return 0;

    const auto count = drawnLevelCount (width, barSpacing, levels.size());
    if (count <= 0)
        return 0;

    uint64_t hash = fnvOffsetBasis;
    auto newest = levels.rbegin();
    for (int i = 0; i < count; ++i, ++newest)
    {
        hash ^= static_cast<uint64_t> (static_cast<int64_t> (cappedHeight (*newest, viewHeight)));
        hash *= fnvPrime;
    }
    return hash;
}
} // namespace WaveformBars
