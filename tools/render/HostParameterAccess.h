#pragma once

#include "processor/HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A declared host parameter as a host reaches it: through the processor's parameter list, at
// the index the table gives it. For stand-ins of a host (the tests, the tools, the benchmarks).
namespace render
{
inline juce::AudioParameterFloat* floatParameter (const juce::AudioProcessor& processor, HostParameter which)
{
    jassert (! parameterInfo (which).isToggle());
    return dynamic_cast<juce::AudioParameterFloat*> (processor.getParameters()[static_cast<int> (parameterInfo (which).index())]);
}

inline juce::AudioParameterBool* toggleParameter (const juce::AudioProcessor& processor, HostParameter which)
{
    jassert (parameterInfo (which).isToggle());
    return dynamic_cast<juce::AudioParameterBool*> (processor.getParameters()[static_cast<int> (parameterInfo (which).index())]);
}
} // namespace render
