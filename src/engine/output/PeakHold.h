#pragma once

#include "engine/output/SlidingWindow.h"

#include <algorithm>
#include <limits>

// Rolling maximum over a fixed window of samples.
class PeakHold
{
public:
    // Allocates. The window starts empty.
    void resize (int windowSamples) { window.resize (windowSamples, emptyValue); }

    // Empties the window; its length stays.
    void reset() noexcept { window.fill (emptyValue); }

    // Returns the largest value of the window that now ends with `value`.
    double push (double value) noexcept { return window.push (value); }

    int windowSamples() const noexcept { return window.size(); }

private:
    struct Maximum
    {
        static constexpr double identity = std::numeric_limits<double>::lowest();
        static double combine (double a, double b) noexcept { return std::max (a, b); }
    };

    static constexpr double emptyValue = std::numeric_limits<double>::lowest();

    SlidingWindow<Maximum> window;
};
