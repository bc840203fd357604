#pragma once

#include <cstdint>
#include <deque>
#include <optional>

// The arithmetic of the waveform view's mirrored bars, apart from any drawing, so that the view
// paints and hashes exactly the same bars.
namespace WaveformBars
{
// Levels drawn on each side of the centre: as many as fit half the width, plus the centre one,
// but never more than there are.
int drawnLevelCount (float width, float barSpacing, std::size_t levelCount) noexcept;

struct Bar
{
    int height; // pixels, 1 … view height
    int y;      // top row
};

// Where the bar of one level stands in a view of the given height: at least 5 % of the height,
// centred vertically, rounded half away from zero; a level above 1 (or infinite) fills the view.
// Nothing when the bar would be empty.
std::optional<Bar> placeBar (float level, int viewHeight) noexcept;

// FNV-1a over the heights of the bars that paint would draw (newest first), so that the view can
// tell whether a new level changed its picture; 0 when nothing would be drawn.
uint64_t hashDrawnHeights (const std::deque<float>& levels, float width, int viewHeight, float barSpacing) noexcept;
} // namespace WaveformBars
