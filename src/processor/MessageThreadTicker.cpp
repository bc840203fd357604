/*
 * The callback and cancel() take the same mutex, so clearing the function waits for a tick in
 * progress and leaves later ones nothing to call.
 */
#include "processor/MessageThreadTicker.h"

void MessageThreadTicker::Ticker::timerCallback()
{
    const std::lock_guard<std::mutex> hold (mutex);
    if (tick)
        tick();
}

void MessageThreadTicker::start (int intervalMilliseconds, std::function<void()> tick)
{
    {
        const std::lock_guard<std::mutex> hold (ticker->mutex);
        ticker->tick = std::move (tick);
    }
    ticker->startTimer (intervalMilliseconds);
    if (const auto watcher = startWatcher.load())
        watcher();
}

void MessageThreadTicker::cancel()
{
    if (ticker == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> hold (ticker->mutex);
        ticker->tick = nullptr;
    }
    // The message takes over the shared pointer, which keeps the timer alive until it is stopped
    // there and makes a second cancel() return at once.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([released = std::move (ticker)] { released->stopTimer(); });
    else
        ticker->stopTimer();
}
