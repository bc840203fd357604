#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Combines the last `size()` values pushed with an associative operation in constant amortised
// time, and never subtracts. The window is the tail of the previous chunk of values, kept as
// suffix aggregates computed once per chunk, plus the head of the current chunk, kept as one
// running aggregate. Because nothing is ever taken back out, a running sum of positive values
// keeps its relative precision however far the values fall after a large one, and a running
// maximum needs no queue.
//
// `Operation` provides `static constexpr double identity` and `static double combine (double, double)`.
template <typename Operation>
class SlidingWindow
{
public:
    // Allocates. A length below one is taken as one. The window starts as if it had only ever
    // seen fillValue.
    void resize (int newLength, double fillValue)
    {
        length = std::max (1, newLength);
        chunk.assign ((std::size_t) length, fillValue);
        suffix.assign ((std::size_t) length + 1, Operation::identity);
        fill (fillValue);
    }

    // As if only `value` had ever been pushed; keeps the length.
    void fill (double value) noexcept
    {
        std::fill (chunk.begin(), chunk.end(), value);
        closeChunk();
    }

    // Returns the aggregate of the window that now ends with `value`.
    double push (double value) noexcept
    {
        const auto slot = (std::size_t) position;
        chunk[slot] = value;
        head = Operation::combine (head, value);
        const auto aggregate = Operation::combine (suffix[slot + 1], head);

        if (++position == length)
            closeChunk();

        return aggregate;
    }

    int size() const noexcept { return length; }

private:
    void closeChunk() noexcept
    {
        for (auto i = (std::size_t) length; i-- > 0;)
            suffix[i] = Operation::combine (chunk[i], suffix[i + 1]);

        position = 0;
        head = Operation::identity;
    }

    std::vector<double> chunk;
    std::vector<double> suffix; // one longer than chunk; the last entry stays the identity
    double head = Operation::identity;
    int length = 0;
    int position = 0;
};
