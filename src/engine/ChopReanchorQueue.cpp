/*
 * Keeps a short list of countdowns in samples, which the caller shortens after each segment and
 * collects once they run out.
 */
#include "engine/ChopReanchorQueue.h"

#include <algorithm>

void ChopReanchorQueue::schedule (int32_t delaySamples) noexcept
{
    if (size == capacity)
    {
        std::copy (waiting.begin() + 1, waiting.end(), waiting.begin());
        --size;
    }
    waiting[static_cast<std::size_t> (size++)] = std::max (0, delaySamples);
}

int ChopReanchorQueue::takeDue() noexcept
{
    const auto end = waiting.begin() + size;
    // remove_if keeps the order of the remaining entries, so the oldest stays first for schedule()
    // to drop.
    const auto kept = std::remove_if (waiting.begin(), end, [] (int32_t remaining) { return remaining <= 0; });
    const int due = static_cast<int> (end - kept);
    size -= due;
    return due;
}

int32_t ChopReanchorQueue::limit (int32_t samples) const noexcept
{
    // With waits of 150 and 900, a request for 512 returns 150.
    for (int i = 0; i < size; ++i)
        samples = std::min (samples, waiting[static_cast<std::size_t> (i)]);
    return samples;
}

void ChopReanchorQueue::advance (int32_t samples) noexcept
{
    for (int i = 0; i < size; ++i)
        waiting[static_cast<std::size_t> (i)] -= samples;
}
