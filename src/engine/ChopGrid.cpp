/*
 * Turns a host transport into the chop window that holds a given sample, and detects when that
 * window changes. Constructing a grid settles tempo, metre, window length and placement once; at()
 * then works out a position from those values alone, in quarter notes on a host grid and in window
 * indices on a sample grid. The tracker compares successive positions, so it needs them in playing
 * order. Distances are computed in doubles and bounded by samplesFrom() before they become
 * integers.
 */
#include "engine/ChopGrid.h"

#include "engine/EngineLimits.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double fallbackSampleRate = 44100.0;
    constexpr double fallbackTempo = EngineLimits::fallbackTempo;
    constexpr double minTempo = 20.0;
    constexpr double maxTempo = 2000.0;
    constexpr double shortestBeats = 1e-6;
    constexpr double barBeats = 4.0; // from this length on, windows are whole bars of the metre

    constexpr double largestExactSample = ChopTransport::largestExactSample;

    // A sample count for a grid distance that a far-out host position may have made huge or NaN.
    int64_t samplesFrom (double samples, int64_t lowest) noexcept
    {
        // The negated comparison also catches NaN, which std::min would pass on to an undefined
        // cast.
        if (! (samples >= static_cast<double> (lowest)))
            return lowest;
        return static_cast<int64_t> (std::min (samples, largestExactSample));
    }

    double chopTempo (const ChopTransport& transport, double pluginTempo) noexcept
    {
        const double tempo = transport.bpm.value_or (pluginTempo);
        return std::isfinite (tempo) ? std::clamp (tempo, minTempo, maxTempo) : fallbackTempo;
    }

    double barsPerWindowFor (double beats) noexcept
    {
        // Rounds to the nearest bar count: 8 beats give 2 bars, and 6 beats (1.5) also give 2.
        return beats >= barBeats ? std::max (1.0, std::round (beats / barBeats)) : 1.0;
    }

    double quartersPerBarFor (int32_t numerator, int32_t denominator) noexcept
    {
        // 6/8 gives 6 * 4 / 8 = 3 quarter notes. A zero or negative part of the metre counts as 1,
        // so the bar length is above zero wherever it divides.
        return std::max (1, numerator) * 4.0 / std::max (1, denominator);
    }

    double quartersPerSampleFor (double bpm, double sampleRate) noexcept
    {
        const double rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : fallbackSampleRate;
        return bpm / (rate * 60.0);
    }
}

const char* describe (ChopGridSource source) noexcept
{
    switch (source)
    {
        case ChopGridSource::hostBarGrid: return "Host bar grid";
        case ChopGridSource::hostQuarterNotes: return "Host quarter notes, bar start derived";
        case ChopGridSource::sampleGridAtHostTempo: return "Sample grid at host tempo";
        case ChopGridSource::sampleGridAtPluginTempo: return "Sample grid at plugin tempo";
        case ChopGridSource::freeRunning: break;
    }
    return "Free running (host reports no position)";
}

ChopTransport ChopTransport::laterBy (int64_t samples, double sampleRate) const noexcept
{
    if (samples == 0)
        return *this;

    ChopTransport later = *this;
    later.samplePosition += samples;
    later.jumped = false;
    // The bar start and bar count stay as they are: onHostGrid() counts whole bars from that bar
    // start and so finds later bars too.
    if (ppqPosition && bpm)
        later.ppqPosition = *ppqPosition + static_cast<double> (samples) * quartersPerSampleFor (*bpm, sampleRate);
    return later;
}

double ChopGrid::windowSamples (double beats, int32_t numerator, int32_t denominator, double bpm, double sampleRate) noexcept
{
    // In 3/4, 8 beats become 2 bars of 3 quarter notes; at 120 BPM and 48000 Hz a quarter note is
    // 24000 samples, so the window is 144000.
    const double quarters = beats >= barBeats ? quartersPerBarFor (numerator, denominator) * barsPerWindowFor (beats)
                                         : std::max (beats, shortestBeats);
    return std::max (1.0, quarters / quartersPerSampleFor (bpm, sampleRate));
}

ChopGrid::ChopGrid (const ChopTransport& transport, double windowBeats, double sampleRate, double pluginTempo) noexcept
    : beats (windowBeats)
{
    const double tempo = chopTempo (transport, pluginTempo);
    barsPerWindow = barsPerWindowFor (beats);
    quartersPerBar = quartersPerBarFor (transport.numerator, transport.denominator);
    quartersPerSample = quartersPerSampleFor (tempo, sampleRate);
    window = windowSamples (beats, transport.numerator, transport.denominator, tempo, sampleRate);
    firstSample = transport.samplePosition;

    if (transport.ppqPosition && transport.bpm)
    {
        firstPpq = *transport.ppqPosition;
        gridSource = transport.barStartPpq ? ChopGridSource::hostBarGrid : ChopGridSource::hostQuarterNotes;
        // Without a reported bar start, bars are counted from position 0: 13.5 in 4/4 gives a bar
        // start of 12 and, if no count is reported either, bar 3.
        barStart = transport.barStartPpq.value_or (std::floor (firstPpq / quartersPerBar) * quartersPerBar);
        barCount = transport.barCount.value_or (std::round (barStart / quartersPerBar));
    }
    else if (transport.reportsSamplePosition)
    {
        gridSource = transport.bpm ? ChopGridSource::sampleGridAtHostTempo : ChopGridSource::sampleGridAtPluginTempo;
    }
    else
    {
        gridSource = ChopGridSource::freeRunning;
    }
}

ChopWindowPosition ChopGrid::at (int64_t offset) const noexcept
{
    const bool hostGrid = gridSource == ChopGridSource::hostBarGrid || gridSource == ChopGridSource::hostQuarterNotes;
    return hostGrid ? onHostGrid (offset) : onSampleGrid (offset);
}

ChopWindowPosition ChopGrid::onHostGrid (int64_t offset) const noexcept
{
    const double x = firstPpq + static_cast<double> (offset) * quartersPerSample;
    const double halfSample = 0.5 * quartersPerSample; // so that rounding in the host's position cannot split a window
    // Whole bars between barStart and x, negative when x lies before barStart.
    const double bar = std::floor ((x - barStart + halfSample) / quartersPerBar);
    const double barLine = barStart + bar * quartersPerBar;

    double start = 0.0;
    double end = 0.0;
    if (beats >= barBeats)
    {
        // With 8-beat windows in 4/4, bar start 12 and bar count 3, position 13.5 is bar 1 of its
        // window, which runs from 8 to 16. fmod keeps the sign, so bar -1 gives -1 and is lifted
        // to 1 below.
        double barInWindow = std::fmod (bar + barCount, barsPerWindow);
        if (barInWindow < 0.0)
            barInWindow += barsPerWindow;
        start = barLine - barInWindow * quartersPerBar;
        end = start + quartersPerBar * barsPerWindow;
    }
    else
    {
        const double length = std::max (beats, shortestBeats);
        start = barLine + std::floor ((x - barLine + halfSample) / length) * length;
        // With 2-beat windows in 3/4, windows start 0 and 2 quarter notes after the bar line, and
        // the second is cut to 1.
        end = std::min (barLine + quartersPerBar, start + length);
    }

    const int64_t sinceStart = samplesFrom (std::round ((x - start) / quartersPerSample), 0);
    // Counts to the first sample whose position plus halfSample reaches the end, the same test as
    // the floors above, so a step of this length lands in the next window.
    const int64_t toEnd = samplesFrom (std::ceil ((end - halfSample - x) / quartersPerSample), 1);
    return { start, halfSample, toEnd, firstSample + offset - sinceStart };
}

ChopWindowPosition ChopGrid::onSampleGrid (int64_t offset) const noexcept
{
    const double x = static_cast<double> (firstSample + offset);
    const double index = std::floor (x / window);
    // A fractional window can compute 0 here: with 100.5 samples, sample 100 still has index 0,
    // the lower bound makes its distance 1, and index 1 begins at sample 101.
    const double toEnd = std::floor ((index + 1.0) * window) - x;
    const double sinceStart = x - std::floor (window * index);
    return { index, 0.5, samplesFrom (toEnd, 1), firstSample + offset - samplesFrom (std::round (sinceStart), 0) };
}

bool ChopWindowTracker::follow (ChopGridSource source, const ChopWindowPosition& position) noexcept
{
    const bool sameGrid = hasLast && source == lastSource;
    // A move in either direction counts. Starts on different grids may be in different units, so
    // they are not compared.
    const bool newWindow = sameGrid && std::abs (position.windowStart - lastStart) > position.tolerance;
    if (newWindow || ! sameGrid)
        lastStartSample = position.startSample;

    hasLast = true;
    lastStart = position.windowStart;
    lastSource = source;
    return newWindow;
}

void ChopWindowTracker::reset() noexcept
{
    *this = {};
}
