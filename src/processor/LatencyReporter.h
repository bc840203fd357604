#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Telling the host about a new latency takes locks inside the framework and the host, so the
// audio thread only states what it wants and the message thread reports it.
class LatencyReporter : private juce::Timer
{
public:
    explicit LatencyReporter (juce::AudioProcessor& processorToReportFor) : processor (processorToReportFor) { startTimer (20); }
    ~LatencyReporter() override { stopTimer(); }

    // Any thread, lock-free: the timer tells the host soon after.
    void request (int samples) noexcept { wanted.store (samples); }

    // For callers that may be on the message thread (prepareToPlay): tells the host at once
    // when they are, so a host that prepares there sees the new latency before playing.
    void requestAndReportIfOnMessageThread (int samples)
    {
        request (samples);
        if (juce::MessageManager::existsAndIsCurrentThread())
            reportIfChanged();
    }

    // The latency the host was last told, for readers on the audio thread.
    int lastReported() const noexcept { return reported.load(); }

private:
    void timerCallback() override { reportIfChanged(); }

    void reportIfChanged()
    {
        const int samples = wanted.load();
        if (samples != reported.load() || samples != processor.getLatencySamples())
        {
            processor.setLatencySamples (samples);
            reported.store (samples);
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<int> wanted { 0 };
    std::atomic<int> reported { 0 };
};
