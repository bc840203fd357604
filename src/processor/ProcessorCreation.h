#pragma once

namespace juce
{
class AudioProcessor;
}

/** The processor the plug-in's factory made last on the calling thread. A format entry that
    stands in front of the framework's, which makes the processor inside its own instantiation
    and keeps it to itself, learns from it which processor the new instance holds. */
namespace ProcessorCreation
{
void noteCreated (juce::AudioProcessor& processor) noexcept;

/** The processor noted last on this thread, or nullptr; forgets it. */
juce::AudioProcessor* takeLastCreated() noexcept;
} // namespace ProcessorCreation
