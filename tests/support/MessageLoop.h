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

// Delivers messages for at least the given time and until every message-thread timer running at
// 60 Hz or faster has called back at least once since the call began. The framework calls due
// timers in the order they fall due, so once a timer of that rate started here has called back
// twice, every such timer that was already running has called back at least once, however late a
// busy machine delivers them. The limit is a watchdog, not a measurement.
inline bool dispatchUntilFastTimersHaveRun (int atLeastMs, int limitMs = 10000)
{
    struct Probe : juce::Timer
    {
        void timerCallback() override { ++calls; }
        int calls = 0;
    } probe;

    probe.startTimerHz (60);
    const auto earliest = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (atLeastMs);
    return dispatchMessagesUntil ([&] { return probe.calls >= 2 && juce::Time::getMillisecondCounter() >= earliest; },
                                  limitMs);
}
