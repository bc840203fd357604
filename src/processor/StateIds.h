#pragma once

#include <juce_core/juce_core.h>

// The names of the state tree's fixed nodes (see processor/StateTree.h); the
// parameter leaves are named in processor/HostParameters.h.
namespace StateIds
{
#define LOWTIDE_STATE_ID(name) inline const juce::Identifier name { #name };
LOWTIDE_STATE_ID (PLUGINSTATE)
LOWTIDE_STATE_ID (ParameterState)
LOWTIDE_STATE_ID (InternalState)
LOWTIDE_STATE_ID (version)
#undef LOWTIDE_STATE_ID
} // namespace StateIds
