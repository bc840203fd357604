#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The lit part of a slider track, between the slider's zero point and its thumb: a fill whose
// colour runs along the track and across its height, and a soft glow reaching 4 units above and
// below it. Both are computed per physical pixel into images that depend on the track, the zero
// point, the pixel scale and the colours but never on the thumb, so a drag only moves the clip
// through which they are drawn.

struct SoftTrackLengthStop
{
    float position; // 0 at the zero point, 1 at the track end
    float baseMix;  // proportion from glow colour [0] toward [1]: the unlit colour
    float litMix;   // the same for the lit colour
};

struct SoftTrackHeightStop
{
    float position; // across the track, top to bottom
    float shade;    // proportion from the unlit toward the lit colour
};

inline constexpr std::array<SoftTrackLengthStop, 12> softTrackLengthStops { {
    { 0.0f, 0.0f, -0.024f },
    { 0.03466f, 0.0f, -0.024f },
    { 0.1011f, 0.177f, 0.183f },
    { 0.2022f, 0.261f, 0.378f },
    { 0.31774f, 0.23f, 0.624f },
    { 0.43328f, 0.263f, 0.833f },
    { 0.54882f, 0.285f, 0.956f },
    { 0.66436f, 0.274f, 0.961f },
    { 0.7799f, 0.271f, 1.0f },
    { 0.89544f, 0.281f, 0.852f },
    { 0.95321f, 0.222f, 0.824f },
    { 1.0f, 0.222f, 0.824f },
} };

inline constexpr std::array<SoftTrackHeightStop, 13> softTrackHeightStops { {
    { 0.0f, -0.134f },
    { 0.13913f, -0.134f },
    { 0.17391f, 0.159f },
    { 0.26087f, 0.55f },
    { 0.34783f, 0.817f },
    { 0.43478f, 0.961f },
    { 0.50435f, 1.0f },
    { 0.56522f, 0.97f },
    { 0.65217f, 0.764f },
    { 0.73913f, 0.354f },
    { 0.82609f, 0.0f },
    { 0.86957f, -0.234f },
    { 1.0f, -0.234f },
} };

// The images of one side of the zero point and the key they were built for. Origins are in
// physical pixels; the key's geometry in logical units.
struct SoftTrackCache
{
    juce::Image fillImage;
    juce::Point<int> fillOrigin;
    juce::Image glowImage;
    juce::Point<int> glowOrigin;
    juce::Rectangle<float> trackArea;
    float zeroX = 0.0f;
    float endX = 0.0f;
    float pixelScale = 0.0f;
    std::array<juce::Colour, 2> cachedColours {};
};

// Cache [0] serves a thumb left of the zero point, cache [1] one at or right of it.
using SoftTrackCaches = std::array<SoftTrackCache, 2>;

// Draws the track in `trackColour` outside the span between zero point and thumb and the soft
// track inside it, rebuilding the cache of the thumb's side only when its key changed.
void drawSoftTrack (SoftTrackCaches& caches,
                    juce::Graphics& g,
                    juce::Colour trackColour,
                    const std::array<juce::Colour, 2>& glowColours,
                    juce::Rectangle<float> track,
                    float zeroX,
                    float thumbX);
