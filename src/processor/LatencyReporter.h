#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Tells the host the plug-in's latency. Telling it takes locks inside the framework and the
// host, so it happens on the message thread only: at once when a message-thread caller asks
// (a prepare, a restore, an edit), and from a 20 ms timer that catches changes made on other
// threads (host automation, a restore or a prepare off the message thread). The latency is
// computed from the settings, so it is right before any audio has run.
class LatencyReporter : private juce::Timer
{
public:
    LatencyReporter (juce::AudioProcessor& processorToReportFor, std::function<int()> wantedLatency)
        : processor (processorToReportFor), wanted (std::move (wantedLatency))
    {
        startTimer (20);
    }

    ~LatencyReporter() override { stopTimer(); }

    // Tells the host now when called on the message thread; elsewhere the timer does it soon.
    void reportIfOnMessageThread()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            reportIfChanged();
    }

    // The latency the host was last told, for readers on the audio thread.
    int lastReported() const noexcept { return reported.load(); }

private:
    void timerCallback() override { reportIfChanged(); }

    void reportIfChanged()
    {
        const int samples = wanted();
        if (samples != reported.load() || samples != processor.getLatencySamples())
        {
            processor.setLatencySamples (samples);
            reported.store (samples);
        }
    }

    juce::AudioProcessor& processor;
    std::function<int()> wanted;
    std::atomic<int> reported { 0 };
};
