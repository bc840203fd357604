/*
 * Paints a slider track that is lit between its zero point and the thumb. drawSoftTrack lays down
 * the plain pieces, then a glow image, then a fill image, with both images clipped to the lit
 * span. The images cover the whole half from the zero point to the track's end and stay in the
 * caller's caches, so moving the thumb within a half changes only the clip. rebuild renders them
 * pixel by pixel: HalfTrack turns columns into distances, and the stop tables turn distances into
 * colour mixes.
 */
#include "widgets/SoftTrack.h"

#include <cmath>

namespace
{
// The glow reaches this far above and below the track, and fades with this spread.
constexpr float glowReach = 4.0f;
// The standard deviation of a bell curve: 1.6 units outside the track the glow has fallen to about
// 0.61 of its strength, and at the reach of 4 to about 0.04, where it is cut off.
constexpr float glowSpread = 1.6f;
constexpr float glowStrength = 0.55f;
// Across the height only the middle of the stop table is used: the track's 5 units stand for
// 25.1 of its 29 (single-precision 25.1 / 29 and 2 / 29).
constexpr float heightScale = 0.86551726f;
// Track edges 0 and 1 thus map to about 0.069 and 0.934 in the table, and the middle to about 0.5.
constexpr float heightOffset = 0.06896552f;
// Every fill pixel is pulled this far toward the pale glow colour.
constexpr float fillPaleness = 0.2f;

struct StopSegment
{
    size_t index;
    float u;
};

// The segment of a sorted stop table holding x, and x's place in it. Below the second stop the
// first segment and above the second to last the last one, so both ends extrapolate flat.
template <typename Stop, size_t size>
StopSegment findSegment (const std::array<Stop, size>& stops, float x)
{
    // Needs at least two stops in ascending order. For stops at 0, 0.5 and 1, x = 0.75 passes the
    // test at index 1 and gives u = 0.25 / 0.5 = 0.5.
    size_t index = 0;
    for (size_t i = size - 2; i >= 1; --i)
        if (x >= stops[i].position)
        {
            index = i;
            break;
        }

    const auto span = stops[index + 1].position - stops[index].position;
    // The limit is what makes the ends flat. Two stops at the same position would divide by zero,
    // so u is then 0 and the earlier stop's value is used.
    const auto u = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - stops[index].position) / span) : 0.0f;
    return { index, u };
}

// The proportion is not limited here, so a table value outside 0 to 1 goes past either colour; the
// builders limit the channels afterwards.
float interpolate (float from, float to, float proportion)
{
    return from + proportion * (to - from);
}

// The column is a pointer to a float member of the stop, which lets one function read every column
// of both tables.
template <typename Stop, size_t size, typename Column>
float lookUp (const std::array<Stop, size>& stops, float x, Column column)
{
    const auto segment = findSegment (stops, x);
    return interpolate (stops[segment.index].*column, stops[segment.index + 1].*column, segment.u);
}

using Channels = std::array<float, 3>;

Channels channelsOf (juce::Colour colour)
{
    return { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue() };
}

float limitToUnit (float value)
{
    return juce::jlimit (0.0f, 1.0f, value);
}

// One side of the track, from the zero point to the end, with lengths in drawing units and `scale`
// in physical pixels per unit. Both length and scale must be above 0 because distanceOf divides by
// them; rebuild returns early otherwise.
struct HalfTrack
{
    juce::Rectangle<float> track;
    float zeroX;
    float length;
    float scale;
    Channels deep;
    Channels pale;

    // Relative distance from the zero point of a physical pixel column, 0 to 1.
    float distanceOf (int originX, int column) const
    {
        // Measured at the pixel's centre, hence the half. With scale 2, origin 99, column 10, zero
        // point 50 and length 50, the centre is at 109.5 / 2 = 54.75, so the distance is 4.75 / 50
        // = 0.095. The absolute value serves both sides alike.
        return limitToUnit (std::abs (((float) originX + (float) column + 0.5f) / scale - zeroX) / length);
    }

    Channels mix (float proportion) const
    {
        return { interpolate (deep[0], pale[0], proportion),
                 interpolate (deep[1], pale[1], proportion),
                 interpolate (deep[2], pale[2], proportion) };
    }
};

juce::Image buildFill (const HalfTrack& half, juce::Point<int> origin, int width, int height, juce::Colour pale)
{
    // The image starts uncleared, which is fine only because the loops below write every pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);

    // A shade depends on the row alone and the two mixes on the column alone, so each is looked up
    // once and only blended per pixel.
    std::vector<float> shades ((size_t) height);
    for (int row = 0; row < height; ++row)
    {
        // Rows in the margin above and below the track are limited to its edges and repeat the
        // edge shade.
        const auto across = limitToUnit ((((float) origin.y + (float) row + 0.5f) / half.scale - half.track.getY())
                                         / half.track.getHeight());
        shades[(size_t) row] = lookUp (softTrackHeightStops, across * heightScale + heightOffset, &SoftTrackHeightStop::shade);
    }

    for (int column = 0; column < width; ++column)
    {
        const auto t = half.distanceOf (origin.x, column);
        const auto base = half.mix (lookUp (softTrackLengthStops, t, &SoftTrackLengthStop::baseMix));
        const auto lit = half.mix (lookUp (softTrackLengthStops, t, &SoftTrackLengthStop::litMix));

        for (int row = 0; row < height; ++row)
        {
            const auto shade = shades[(size_t) row];
            const auto colour = juce::Colour::fromFloatRGBA (limitToUnit (interpolate (base[0], lit[0], shade)),
                                                             limitToUnit (interpolate (base[1], lit[1], shade)),
                                                             limitToUnit (interpolate (base[2], lit[2], shade)),
                                                             1.0f);
            image.setPixelAt (column, row, colour.interpolatedWith (pale, fillPaleness));
        }
    }
    return image;
}

juce::Image buildGlow (const HalfTrack& half, juce::Point<int> origin, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, false);

    std::vector<float> falloff ((size_t) height);
    for (int row = 0; row < height; ++row)
    {
        const auto py = ((float) origin.y + (float) row + 0.5f) / half.scale;
        // Zero for rows within the track, else the distance to the nearer edge. The glow is
        // therefore at full strength behind the track, where the fill later covers it.
        const auto outside = juce::jmax (0.0f, py - half.track.getBottom(), half.track.getY() - py);
        const auto spread = outside / glowSpread;
        falloff[(size_t) row] = outside <= glowReach ? std::exp (spread * -0.5f * spread) : 0.0f;
    }

    for (int column = 0; column < width; ++column)
    {
        const auto litMix = lookUp (softTrackLengthStops, half.distanceOf (origin.x, column), &SoftTrackLengthStop::litMix);
        const auto lit = half.mix (litMix);
        // The same mix sets both the glow's hue and its opacity, so it is faint where the track is
        // little lit. Opacity peaks at glowStrength.
        const auto strength = limitToUnit (litMix);

        for (int row = 0; row < height; ++row)
            image.setPixelAt (column, row, juce::Colour::fromFloatRGBA (limitToUnit (lit[0]), limitToUnit (lit[1]), limitToUnit (lit[2]),
                                                                        falloff[(size_t) row] * glowStrength * strength));
    }
    return image;
}

// The key is stored before anything can return, so it describes the images even when they are
// empty. The thumb position is not part of it.
void rebuild (SoftTrackCache& cache, juce::Rectangle<float> track, float zeroX, float endX, float scale,
              const std::array<juce::Colour, 2>& glowColours)
{
    cache.trackArea = track;
    cache.zeroX = zeroX;
    cache.endX = endX;
    cache.pixelScale = scale;
    cache.cachedColours = glowColours;

    const auto lo = juce::jmin (endX, zeroX);
    const auto hi = juce::jmax (endX, zeroX);
    const auto length = hi - lo;

    if (scale <= 0.0f || length <= 0.0f)
    {
        cache.fillImage = {};
        cache.glowImage = {};
        return;
    }

    const HalfTrack half { track, zeroX, length, scale, channelsOf (glowColours[0]), channelsOf (glowColours[1]) };
    const auto left = (int) std::floor (lo * scale);
    // One spare pixel on each side keeps painted pixels under a clip edge that falls between
    // pixels. For 50 to 100 at scale 2, left is 100 and width 200 - 100 + 2 = 102, starting at 99
    // and ending with pixel 200.
    const auto width = (int) std::ceil (hi * scale) - left + 2;

    const auto fillTop = (int) std::floor (track.getY() * scale);
    cache.fillOrigin = { left - 1, fillTop - 1 };
    cache.fillImage = buildFill (half, cache.fillOrigin, width, (int) std::ceil (track.getBottom() * scale) - fillTop + 2, glowColours[1]);

    const auto glowTop = (int) std::floor ((track.getY() - glowReach) * scale);
    cache.glowOrigin = { left - 1, glowTop - 1 };
    cache.glowImage = buildGlow (half, cache.glowOrigin, width, (int) std::ceil ((track.getBottom() + glowReach) * scale) - glowTop + 2);
}

// Compares exactly, so the slightest change of geometry or scale counts. A cache that was never
// filled, or was emptied by rebuild, has no valid image and is never current.
bool isCurrent (const SoftTrackCache& cache, juce::Rectangle<float> track, float zeroX, float endX, float scale,
                const std::array<juce::Colour, 2>& glowColours)
{
    return cache.fillImage.isValid() && cache.trackArea == track && cache.zeroX == zeroX && cache.endX == endX
           && cache.pixelScale == scale && cache.cachedColours == glowColours;
}

void drawCached (juce::Graphics& g, const juce::Image& image, juce::Point<int> origin, float scale)
{
    // Origins are in physical pixels, so the shift comes before the scaling: origin 99 at scale 2
    // lands at 49.5 units, and each image pixel covers one physical pixel.
    g.drawImageTransformed (image, juce::AffineTransform::translation ((float) origin.x, (float) origin.y).scaled (1.0f / scale));
}
} // namespace

void drawSoftTrack (SoftTrackCaches& caches,
                    juce::Graphics& g,
                    juce::Colour trackColour,
                    const std::array<juce::Colour, 2>& glowColours,
                    juce::Rectangle<float> track,
                    float zeroX,
                    float thumbX)
{
    const auto x = track.getX();
    const auto y = track.getY();
    const auto h = track.getHeight();
    const auto right = track.getRight();

    // Both points are limited to the track, so a zero point or thumb beyond an end lights no more
    // than the track itself.
    const auto zc = juce::jlimit (x, right, zeroX);
    const auto tc = juce::jlimit (x, right, thumbX);
    const auto spanStart = juce::jmin (zc, tc);
    const auto spanEnd = juce::jmax (zc, tc);
    const auto spanWidth = spanEnd - spanStart;

    // The colour stays set while the images are drawn: its opacity applies to them too.
    g.setColour (trackColour);

    // With the thumb on the zero point there is nothing to light, and the whole track is drawn
    // plain.
    if (spanWidth < 0.01f)
    {
        g.fillRoundedRectangle (track, h * 0.5f);
        return;
    }

    // The plain pieces outside the span reach one unit into it, under the fill, so no seam shows.
    const auto leftGap = spanStart - x;
    if (leftGap >= 0.5f)
    {
        // On a track from 0 to 200 lit from 100 to 150, this piece runs from 0 to 101 and the
        // right one from 149 to 200. Only the outer corners are rounded, as the inner end meets
        // the fill.
        const auto pieceWidth = juce::jmin (right, spanStart + 1.0f) - x;
        if (pieceWidth > 0.0f)
        {
            const auto corner = juce::jmin (pieceWidth * 0.5f, h * 0.5f);
            juce::Path piece;
            piece.addRoundedRectangle (x, y, pieceWidth, h, corner, corner, true, false, true, false);
            g.fillPath (piece);
        }
    }

    const auto rightGap = right - spanEnd;
    if (rightGap >= 0.5f)
    {
        const auto pieceStart = juce::jmax (x, spanEnd - 1.0f);
        const auto pieceWidth = right - pieceStart;
        if (pieceWidth > 0.0f)
        {
            const auto corner = juce::jmin (pieceWidth * 0.5f, h * 0.5f);
            juce::Path piece;
            piece.addRoundedRectangle (pieceStart, y, pieceWidth, h, corner, corner, false, true, false, true);
            g.fillPath (piece);
        }
    }

    const bool thumbLeftOfZero = zc > tc;
    // A cache for each side keeps a thumb that is dragged back and forth across the zero point
    // from forcing a rebuild at every crossing.
    auto& cache = caches[thumbLeftOfZero ? 0 : 1];
    const auto endX = thumbLeftOfZero ? x : right;
    // Taken anew at every draw, so moving to a display with another density rebuilds the images at
    // its resolution.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! isCurrent (cache, track, zc, endX, scale, glowColours))
        rebuild (cache, track, zc, endX, scale, glowColours);

    if (cache.glowImage.isValid())
    {
        // Restores the clip afterwards; otherwise it would also cut what the caller paints next,
        // such as the thumb.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<float> (spanStart, y - glowReach, spanWidth, h + 2.0f * glowReach).getSmallestIntegerContainer());
        drawCached (g, cache.glowImage, cache.glowOrigin, cache.pixelScale);
    }

    if (cache.fillImage.isValid())
    {
        const juce::Graphics::ScopedSaveState state (g);
        const auto corner = juce::jmin (spanWidth * 0.5f, h * 0.5f);
        // An end within half a unit of the track's end got no plain piece above, so the fill has
        // to supply the rounding there. Elsewhere it stays square against its neighbour.
        const bool roundLeft = leftGap < 0.5f;
        const bool roundRight = rightGap < 0.5f;
        juce::Path span;
        span.addRoundedRectangle (spanStart, y, spanWidth, h, corner, corner, roundLeft, roundRight, roundLeft, roundRight);
        g.reduceClipRegion (span);
        drawCached (g, cache.fillImage, cache.fillOrigin, cache.pixelScale);
    }
}
