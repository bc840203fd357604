#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Keeps track of how much live input time the backlog stands for. Every appended run of
// stretched samples is recorded with the input it was made from and the ratio in force; runs
// at the same ratio share one segment. Playing samples consumes segments oldest first, and a
// partly played segment gives up input time in proportion. Fixed storage: real-time safe.
class BacklogSegments
{
public:
    static constexpr int capacity = 1024;

    struct Segment
    {
        int32_t samples = 0;
        double inputSamples = 0.0;
        float ratio = 0.0f;
    };

    // Records outputSamples made from inputSamples at the given ratio. A new segment starts when
    // the ratio differs from the newest one's; once the ring is full everything merges into the
    // newest segment.
    void add (int32_t outputSamples, double inputSamples, float ratio) noexcept;

    // Removes outputSamples of the oldest segments.
    void consume (int32_t outputSamples) noexcept;

    void clear() noexcept;

    int count() const noexcept { return numSegments; }
    int64_t outputSamples() const noexcept { return totalSamples; }
    double inputSamples() const noexcept { return totalInputSamples; }
    const Segment& operator[] (int indexFromOldest) const noexcept { return ring[slot (indexFromOldest)]; }

private:
    std::size_t slot (int indexFromOldest) const noexcept { return static_cast<std::size_t> ((head + indexFromOldest) % capacity); }

    std::array<Segment, capacity> ring {};
    int head = 0;
    int numSegments = 0;
    int64_t totalSamples = 0;
    double totalInputSamples = 0.0;
};
