#pragma once

#include "engine/output/SlidingWindow.h"

// Moving average over a fixed number of samples.
class BoxFilter
{
public:
    // Allocates. Starts settled at 0.
    void resize (int lengthSamples) { window.resize (lengthSamples, 0.0); }

    // As if only `value` had ever been seen.
    void settle (double value) noexcept { window.fill (value); }

    double process (double value) noexcept { return window.push (value) / (double) window.size(); }

    int lengthSamples() const noexcept { return window.size(); }

private:
    struct Sum
    {
        static constexpr double identity = 0.0;
        static double combine (double a, double b) noexcept { return a + b; }
    };

    SlidingWindow<Sum> window;
};
