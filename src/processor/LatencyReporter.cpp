#include "processor/LatencyReporter.h"

LatencyReporter::LatencyReporter (juce::AudioProcessor& processorToReportFor, std::function<int()> wantedLatency)
    : processor (processorToReportFor), wanted (std::move (wantedLatency))
{
    ticker->tick = [this] { reportIfChanged(); };
    ticker->startTimer (20);
}

LatencyReporter::~LatencyReporter()
{
    {
        const std::lock_guard<std::mutex> hold (ticker->mutex);
        ticker->tick = nullptr;
    }
    // The timer is stopped where its ticks run, so that none is about to start on a freed timer.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([ticker = std::move (ticker)] { ticker->stopTimer(); });
    else
        ticker->stopTimer();
}

void LatencyReporter::reportIfChanged()
{
    const int samples = wanted();
    if (samples != reported.load() || samples != processor.getLatencySamples())
    {
        processor.setLatencySamples (samples);
        reported.store (samples);
    }
}
