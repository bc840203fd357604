/*
 * Keeps one non-owning pointer per thread; taking it also clears it, so a second take yields
 * nullptr.
 */
#include "processor/ProcessorCreation.h"

#include <utility>

namespace
{
thread_local juce::AudioProcessor* lastCreated = nullptr;
}

void ProcessorCreation::noteCreated (juce::AudioProcessor& processor) noexcept { lastCreated = &processor; }

juce::AudioProcessor* ProcessorCreation::takeLastCreated() noexcept { return std::exchange (lastCreated, nullptr); }
