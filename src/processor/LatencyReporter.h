#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <mutex>

// Tells the host the plug-in's latency. Telling it takes locks inside the framework and the
// host, so it happens on the message thread only: at once when a message-thread caller asks
// (a prepare, a restore, an edit), and from a 20 ms timer that catches changes made on other
// threads (host automation, a restore or a prepare off the message thread). The latency is
// computed from the settings, so it is right before any audio has run.
//
// An LV2 host deletes the plug-in on a thread of its own while the plug-in's message thread runs
// its timers, and stopping a timer does not wait for a callback in progress. So the timer ticks
// through a shared object: the destructor waits for a tick in progress and silences later ones,
// and the timer itself is let go on the message thread.
class LatencyReporter
{
public:
    LatencyReporter (juce::AudioProcessor& processorToReportFor, std::function<int()> wantedLatency);
    ~LatencyReporter();
    LatencyReporter (const LatencyReporter&) = delete;
    LatencyReporter& operator= (const LatencyReporter&) = delete;

    // Tells the host now when called on the message thread; elsewhere the timer does it soon.
    void reportIfOnMessageThread()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            reportIfChanged();
    }

    // The latency the host was last told, for readers on the audio thread.
    int lastReported() const noexcept { return reported.load(); }

private:
    struct Ticker : juce::Timer
    {
        void timerCallback() override
        {
            const std::lock_guard<std::mutex> hold (mutex);
            if (tick)
                tick();
        }

        std::mutex mutex;
        std::function<void()> tick;
    };

    void reportIfChanged();

    juce::AudioProcessor& processor;
    std::function<int()> wanted;
    std::atomic<int> reported { 0 };
    std::shared_ptr<Ticker> ticker = std::make_shared<Ticker>();
};
