/*
 * Thins the audio blocks down to smoothed peak levels and queues them in a ring for the view.
 */
#include "processor/LevelHistory.h"

void LevelHistory::append (const juce::AudioBuffer<float>& output) noexcept
{
    accumulator += static_cast<float> (output.getNumSamples()) / blockLength;
    if (accumulator < blocksPerPoint)
        return;
    // Subtracting keeps the remainder: with 1024-sample blocks the sum reaches 3 and leaves 0.5,
    // so the next point comes after two more blocks.
    accumulator -= blocksPerPoint;

    float peak = 0.0f;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        peak = std::max (peak, output.getMagnitude (ch, 0, output.getNumSamples()));

    const float level = juce::jlimit (0.0f, 1.0f, peak * gain);
    smoothedLevel = level * smoothing + (1.0f - smoothing) * smoothedLevel;

    const auto write = writeIndex.load (std::memory_order_relaxed);
    const auto next = (write + 1) % static_cast<size_t> (capacity);
    // One slot stays empty to tell full from empty, so at most 355 points wait.
    if (next == readIndex.load (std::memory_order_acquire))
        return; // full: the point is dropped, the smoothing has still advanced
    points[write] = smoothedLevel;
    writeIndex.store (next, std::memory_order_release);
}

void LevelHistory::setVisibleWidth (int width) noexcept
{
    visibleCount = std::min (capacity, std::max (1, static_cast<int> (static_cast<float> (width) / barSpacing)));
}
