#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// Smoothed output levels handed from the audio thread to the waveform view: one producer, one
// consumer, no lock. The producer stores a point before publishing the new write index; the
// consumer reads the write index before the points and publishes its read index after them.
struct LevelHistory
{
    int32_t visibleCount = 89;  // bars the view shows; the view's own value
    const int32_t capacity = 356;
    const float smoothing = 0.5f;
    const float gain = 1.5f;
    const float blocksPerPoint = 2.5f;
    const float blockLength = 1024.0f;
    float accumulator = 0.0f;   // producer only
    float smoothedLevel = 0.0f; // producer only
    std::vector<float> points = std::vector<float> (static_cast<size_t> (capacity), 0.0f);
    std::atomic<size_t> writeIndex { 0 };
    std::atomic<size_t> readIndex { 0 };
    const float barSpacing = 8.25f;

    // Audio thread, once per processed block: adds a point every 2.5 × 1024 samples on average.
    void append (const juce::AudioBuffer<float>& output) noexcept;

    // View side: the bars that fit a view of the given width.
    void setVisibleWidth (int width) noexcept;

    // View side: hands every unread point, oldest first, to the receiver.
    template <typename Receiver>
    void drain (Receiver&& receive)
    {
        const auto end = writeIndex.load (std::memory_order_acquire);
        auto i = readIndex.load (std::memory_order_relaxed);
        for (; i != end; i = (i + 1) % static_cast<size_t> (capacity))
            receive (points[i]);
        readIndex.store (i, std::memory_order_release);
    }
};
