#pragma once

#include "processor/LevelHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>
#include <vector>

// The recent output level as a row of bars mirrored about the centre: the newest level stands
// in the middle and older ones move outwards. It is the only reader of the processor's level
// ring, which it drains 60 times a second. Each possible bar height is rendered once into an
// image when the view is sized, so painting only copies images.
class WaveformComponent : public juce::Component,
                          public juce::Timer
{
public:
    explicit WaveformComponent (LevelHistory& history);
    ~WaveformComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Drains the ring and repaints when the drawn bar heights changed.
    void timerCallback() override;

    // Oldest first; at most the ring's visibleCount after each tick.
    const std::deque<float>& getLevels() const noexcept { return levels; }

private:
    void rebuildBarImages();

    LevelHistory* levelHistory;
    std::deque<float> levels;
    uint64_t heightsHash = 0;
    std::unique_ptr<juce::Drawable> barDrawable;
    std::vector<juce::Image> barImages; // index = bar height in pixels; 0 is a 1 × 1 blank
    const float barWidth = 4.75f;
    const float barGap = 3.5f;
    const float barSpacing = barWidth + barGap;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComponent)
};
