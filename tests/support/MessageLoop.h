#pragma once

#include <juce_events/juce_events.h>

#include <memory>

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

// Delivers every message posted to the message thread before the call, and whatever those post
// in turn before a marker posted here comes round: the queue delivers in the order of posting.
inline bool dispatchPostedMessages (int limitMs = 10000)
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return dispatchMessagesUntil ([&] { return *delivered; }, limitMs);
}

// Delivers messages for at least `atLeastMs` and until every message-thread timer with a period
// (or a delay) of `periodMs` or less has called back at least once since the call began. The
// framework calls due timers in the order they fall due, so once a timer of that period started
// here has called back twice, every such timer that was already running has called back at
// least once, however late a busy machine delivers them; so has every message posted before.
// The limit is a watchdog, not a measurement.
inline bool dispatchUntilTimersHaveRun (int periodMs, int atLeastMs = 0, int limitMs = 10000)
{
    struct Probe : juce::Timer
    {
        void timerCallback() override { ++calls; }
        int calls = 0;
    } probe;

    probe.startTimer (periodMs);
    const auto earliest = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (atLeastMs);
    return dispatchMessagesUntil ([&] { return probe.calls >= 2 && juce::Time::getMillisecondCounter() >= earliest; },
                                  limitMs);
}

// The same for every timer running at 60 Hz or faster (the views' repaint polls).
inline bool dispatchUntilFastTimersHaveRun (int atLeastMs, int limitMs = 10000)
{
    return dispatchUntilTimersHaveRun (1000 / 60, atLeastMs, limitMs);
}
