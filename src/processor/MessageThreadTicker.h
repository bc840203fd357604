#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Calls a function on the message thread at an interval, like a juce::Timer, for an owner that
// may be destroyed on another thread. An LV2 host deletes the plug-in on a thread of its own while
// the plug-in's message thread runs its timers, and stopping a juce::Timer does not wait for a
// callback in progress. So the timer ticks through a shared object: cancel (and the destructor)
// waits for a tick in progress and silences later ones, and the timer itself is let go on the
// message thread, where no tick can then be about to start on it.
class MessageThreadTicker
{
public:
    MessageThreadTicker() = default;
    ~MessageThreadTicker() { cancel(); }
    MessageThreadTicker (const MessageThreadTicker&) = delete;
    MessageThreadTicker& operator= (const MessageThreadTicker&) = delete;

    // Once, when everything the tick reads is built: a tick may come at once after, and on the
    // message thread while the starting thread goes on (a host may build its plug-in elsewhere).
    void start (int intervalMilliseconds, std::function<void()> tick);

    // Called on the starting thread whenever a ticker starts, so that tests can check what a tick
    // would find at that moment. Null: nothing is called.
    using StartWatcher = void (*)();
    static void watchStarts (StartWatcher watcher) noexcept { startWatcher.store (watcher); }

    // Stops the ticks; on the message thread only, from a tick too.
    void stop()
    {
        if (ticker != nullptr)
            ticker->stopTimer();
    }
    bool isRunning() const { return ticker != nullptr && ticker->isTimerRunning(); }

    // Any thread but a tick's own. Waits for a tick in progress; no tick runs after it, and the
    // ticker cannot be started again.
    void cancel();

private:
    struct Ticker : juce::Timer
    {
        void timerCallback() override;

        std::mutex mutex;
        std::function<void()> tick;
    };

    std::shared_ptr<Ticker> ticker = std::make_shared<Ticker>();
    static inline std::atomic<StartWatcher> startWatcher { nullptr };
};
