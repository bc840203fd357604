#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Calls the engine's populateMemoryAhead() every tenth of a second on the message thread, so that
// the memory the engine grows into is backed before the audio thread first writes to it.
class MemoryAheadKeeper : private juce::Timer
{
public:
    explicit MemoryAheadKeeper (std::function<void()> populateAhead) : populate (std::move (populateAhead)) { startTimer (100); }

    ~MemoryAheadKeeper() override { stopTimer(); }

private:
    void timerCallback() override { populate(); }

    std::function<void()> populate;
};
