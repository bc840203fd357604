#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor is laid out once in these logical points; larger scales only transform it.
namespace EditorSize
{
inline constexpr int width = 742;
inline constexpr int height = 446;
inline constexpr int screenHeight = 417; // the main screen; the info bar lies below it
inline constexpr int infobarHeight = 28;

// Room kept free around a scaled window so it never fills a display edge to edge.
inline constexpr float displayMargin = 80.0f;

// Whether a window of the logical size at `scale`, plus the margin, fits the user area (a
// display without its menu bars and docks). Compared in single precision, as the scale is.
inline bool fitsUserArea (float scale, juce::Rectangle<int> userArea)
{
    return static_cast<float> (width) * scale + displayMargin <= static_cast<float> (userArea.getWidth())
        && static_cast<float> (height) * scale + displayMargin <= static_cast<float> (userArea.getHeight());
}

// The editor's pixel size at a scale, truncated.
inline juce::Point<int> scaledSize (float scale)
{
    return { static_cast<int> (static_cast<float> (width) * scale), static_cast<int> (static_cast<float> (height) * scale) };
}
} // namespace EditorSize
