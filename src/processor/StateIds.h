#pragma once

#include <juce_core/juce_core.h>

// The names of the state tree's fixed nodes and parameter leaves (see processor/StateTree.h).
namespace StateIds
{
#define LOWTIDE_STATE_ID(name) inline const juce::Identifier name { #name };
LOWTIDE_STATE_ID (PLUGINSTATE)
LOWTIDE_STATE_ID (ParameterState)
LOWTIDE_STATE_ID (InternalState)
LOWTIDE_STATE_ID (SpeedTree)
LOWTIDE_STATE_ID (PitchTree)
LOWTIDE_STATE_ID (StretchTree)
LOWTIDE_STATE_ID (SpindownTree)
LOWTIDE_STATE_ID (version)
LOWTIDE_STATE_ID (speedSemitone)
LOWTIDE_STATE_ID (pitchSemitone)
LOWTIDE_STATE_ID (stretchFactor)
LOWTIDE_STATE_ID (isSpinningDown)
#undef LOWTIDE_STATE_ID
} // namespace StateIds
