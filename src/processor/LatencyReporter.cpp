/*
 * Asks for the latency the settings call for and tells the host only when that differs from the
 * last figure told or from the processor's own.
 */
#include "processor/LatencyReporter.h"

LatencyReporter::LatencyReporter (juce::AudioProcessor& processorToReportFor, std::function<int()> wantedLatency)
    : processor (processorToReportFor), wanted (std::move (wantedLatency))
{
}

void LatencyReporter::start()
{
    ticker.start (20, [this] { reportIfChanged(); });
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
