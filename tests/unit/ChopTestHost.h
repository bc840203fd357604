#pragma once

#include "engine/ChopGrid.h"

#include <cmath>
#include <cstdint>
#include <optional>

// A host transport playing from sample 0 at a steady tempo, reporting as much of its position
// as the case asks for. Bars are counted from zero unless barCountAtStart says otherwise.
struct ChopTestHost
{
    enum class Reports
    {
        barGrid,         // quarter notes, tempo, last bar start
        quarterNotes,    // quarter notes and tempo
        samplesAndTempo, // sample position and tempo
        samplesOnly,     // sample position
        nothing          // the processor's extrapolated sample count only
    };

    double sampleRate = 44100.0;
    double bpm = 120.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    Reports reports = Reports::barGrid;
    double startPpq = 0.0;
    std::optional<double> barCountAtStart;

    double quartersPerBar() const { return numerator * 4.0 / denominator; }

    ChopTransport at (int64_t sample, bool jumped = false) const
    {
        ChopTransport transport;
        transport.samplePosition = sample;
        transport.numerator = numerator;
        transport.denominator = denominator;
        transport.jumped = jumped;

        const double ppq = startPpq + static_cast<double> (sample) * bpm / (60.0 * sampleRate);
        const double barsFromStart = std::floor (ppq / quartersPerBar()) - std::floor (startPpq / quartersPerBar());
        switch (reports)
        {
            case Reports::barGrid:
                transport.barStartPpq = std::floor (ppq / quartersPerBar()) * quartersPerBar();
                [[fallthrough]];
            case Reports::quarterNotes:
                transport.ppqPosition = ppq;
                transport.bpm = bpm;
                if (barCountAtStart)
                    transport.barCount = *barCountAtStart + barsFromStart;
                transport.reportsSamplePosition = true;
                break;
            case Reports::samplesAndTempo:
                transport.bpm = bpm;
                [[fallthrough]];
            case Reports::samplesOnly:
                transport.reportsSamplePosition = true;
                break;
            case Reports::nothing:
                break;
        }
        return transport;
    }
};
