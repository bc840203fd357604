#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Delays a signal by a whole number of samples.
class SampleDelay
{
public:
    // Allocates. Starts filled with zeros.
    void resize (int delaySamples)
    {
        delay = std::max (0, delaySamples);

        auto capacity = (std::size_t) 1;
        while (capacity <= (std::size_t) delay)
            capacity *= 2;

        ring.assign (capacity, 0.0);
        mask = capacity - 1;
        writeIndex = 0;
    }

    void clear() noexcept { std::fill (ring.begin(), ring.end(), 0.0); }

    // Stores `value` and returns the value stored delaySamples calls earlier.
    double process (double value) noexcept
    {
        ring[writeIndex] = value;
        const auto delayed = ring[(writeIndex - (std::size_t) delay) & mask];
        writeIndex = (writeIndex + 1) & mask;
        return delayed;
    }

    int delaySamples() const noexcept { return delay; }

private:
    std::vector<double> ring; // a power of two longer than the delay, so indices wrap by masking
    std::size_t mask = 0;
    std::size_t writeIndex = 0;
    int delay = 0;
};
