#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Counts a component's repaint requests without a window: the framework hands every repaint of
// a visible component to its cached image first. While installed, the component is not painted
// through its own paint, so take snapshots only after `component.setCachedComponentImage (nullptr)`.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    // Makes the component visible and gives it a counter, which the component owns.
    static RepaintCounter& installOn (juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setVisible (true);
        component.setCachedComponentImage (counter);
        counter->count = 0; // installing repaints once
        counter->wholeRepaints = 0;
        return *counter;
    }

    int count = 0;
    int wholeRepaints = 0;
    std::vector<juce::Rectangle<int>> areas; // of the partial repaints, in the component's coordinates

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++wholeRepaints;
        return record();
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return record();
    }
    void releaseResources() override {}

private:
    RepaintCounter() = default;

    bool record()
    {
        ++count;
        return false; // nothing further: there is no window to tell
    }
};
