#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The chop re-anchors waiting for their boundary's audio to come through the stretcher, oldest
// first, each as the samples still to go. Fixed storage: real-time safe. When full, scheduling
// drops the oldest, so a burst of host jumps cannot grow it.
class ChopReanchorQueue
{
public:
    static constexpr int capacity = 16;

    void schedule (int32_t delaySamples) noexcept;

    // Removes the re-anchors that are due (nothing left to wait) and returns how many.
    int takeDue() noexcept;

    // How far a segment of up to `samples` may run without passing a waiting re-anchor.
    int32_t limit (int32_t samples) const noexcept;

    // The samples of a segment have been played.
    void advance (int32_t samples) noexcept;

    void clear() noexcept { size = 0; }

    int count() const noexcept { return size; }
    int32_t operator[] (int indexFromOldest) const noexcept { return waiting[static_cast<std::size_t> (indexFromOldest)]; }

private:
    std::array<int32_t, capacity> waiting {};
    int size = 0;
};
