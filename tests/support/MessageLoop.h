#pragma once

#include <juce_events/juce_events.h>

// Runs the message loop (the test thread is the message thread) until the condition holds or
// the limit passes; returns whether it holds. The limit is a watchdog, not a measurement.
template <typename Condition>
bool dispatchMessagesUntil (Condition condition, int limitMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);
    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

// Delivers whatever messages arrive within the given time.
inline void dispatchMessagesFor (int milliseconds)
{
    dispatchMessagesUntil ([] { return false; }, milliseconds);
}
