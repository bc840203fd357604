#pragma once

#include "processor/MessageThreadTicker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Tells the host the plug-in's latency. Telling it takes locks inside the framework and the
// host, so it happens on the message thread only: at once when a message-thread caller asks
// (a prepare, a restore, an edit), and from a 20 ms timer that catches changes made on other
// threads (host automation, a restore or a prepare off the message thread). The latency is
// computed from the settings, so it is right before any audio has run. The timer runs from
// start() to stop(), which its owner calls once the settings can be read and before they go.
//
// The timer ticks through a MessageThreadTicker: an LV2 host deletes the plug-in on a thread of
// its own, and the reporter must not go while a tick reads the settings.
class LatencyReporter
{
public:
    LatencyReporter (juce::AudioProcessor& processorToReportFor, std::function<int()> wantedLatency);
    LatencyReporter (const LatencyReporter&) = delete;
    LatencyReporter& operator= (const LatencyReporter&) = delete;

    // Starts the timer, once everything wantedLatency reads is built: a tick may come at once.
    void start();

    // Ends the ticks, waiting for one in progress, before anything wantedLatency reads goes.
    // Any thread but a tick's own.
    void stop() { ticker.cancel(); }

    // Tells the host now when called on the message thread; elsewhere the timer does it soon.
    void reportIfOnMessageThread()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            reportIfChanged();
    }

    // The latency the host was last told, for readers on the audio thread.
    int lastReported() const noexcept { return reported.load(); }

private:
    void reportIfChanged();

    juce::AudioProcessor& processor;
    std::function<int()> wanted;
    std::atomic<int> reported { 0 };
    MessageThreadTicker ticker; // last: it goes first, waiting for a tick in progress
};
