#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's state as one value tree: "PLUGINSTATE" with "ParameterState" (the four host
// parameters) and "InternalState" (the persisted model). Host sessions, preset files, undo
// steps and slider drag snapshots all use it. The functions here are stateless and may run on
// any thread.
namespace Model
{
struct Reverb
{
    bool UseReverb = false;
    int32_t ReverbType = 1;
};

struct ProcessingEffects
{
    bool disableGainReduction = false;
    bool disableLimiter = false;
};

struct Key
{
    int32_t originalKey = 0;
};

struct Preset
{
    bool isPresetDirty = false;
    juce::String presetName = "Unnamed Preset";
};

struct PlaybackMode
{
    int32_t playbackMode = 1;
};

struct Reverse
{
    bool isReversed = false;
};

struct Chop
{
    int32_t chopLengthId = 5;
    float chopSmoothMs = 6.0f;
};

struct SpindownEngine
{
    int32_t spindownEngine = 1;
};
} // namespace Model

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
LOWTIDE_STATE_ID (ReverbTree)
LOWTIDE_STATE_ID (ProcessingEffectsTree)
LOWTIDE_STATE_ID (KeyTree)
LOWTIDE_STATE_ID (OriginalTempoTree)
LOWTIDE_STATE_ID (PresetTree)
LOWTIDE_STATE_ID (PlaybackModeTree)
LOWTIDE_STATE_ID (ReverseTree)
LOWTIDE_STATE_ID (ChopTree)
LOWTIDE_STATE_ID (SpindownEngineTree)
LOWTIDE_STATE_ID (version)
LOWTIDE_STATE_ID (speedSemitone)
LOWTIDE_STATE_ID (pitchSemitone)
LOWTIDE_STATE_ID (stretchFactor)
LOWTIDE_STATE_ID (isSpinningDown)
LOWTIDE_STATE_ID (UseReverb)
LOWTIDE_STATE_ID (ReverbType)
LOWTIDE_STATE_ID (disableGainReduction)
LOWTIDE_STATE_ID (disableLimiter)
LOWTIDE_STATE_ID (originalKey)
LOWTIDE_STATE_ID (originalTempo)
LOWTIDE_STATE_ID (isPresetDirty)
LOWTIDE_STATE_ID (presetName)
LOWTIDE_STATE_ID (playbackMode)
LOWTIDE_STATE_ID (isReversed)
LOWTIDE_STATE_ID (chopLengthId)
LOWTIDE_STATE_ID (chopSmoothMs)
LOWTIDE_STATE_ID (spindownEngine)
#undef LOWTIDE_STATE_ID
} // namespace StateIds

// A node of the given type with "version" 1 as its first property.
juce::ValueTree makeVersionedTree (const juce::Identifier& type);

juce::ValueTree makeReverbTree (const Model::Reverb&);
juce::ValueTree makeProcessingEffectsTree (const Model::ProcessingEffects&);
juce::ValueTree makePresetTree (const Model::Preset&);
juce::ValueTree makePlaybackModeTree (const Model::PlaybackMode&);
juce::ValueTree makeReverseTree (const Model::Reverse&);
juce::ValueTree makeChopTree (const Model::Chop&);
juce::ValueTree makeSpindownEngineTree (const Model::SpindownEngine&);

juce::ValueTree buildSpeedTree (const juce::AudioParameterFloat* speed);
juce::ValueTree buildPitchTree (const juce::AudioParameterFloat* pitch);
juce::ValueTree buildStretchTree (const juce::AudioParameterFloat* stretch);
juce::ValueTree buildSpindownTree (const juce::AudioParameterBool* spindown);

// The only code that sets a parameter. Each ignores a tree of another type or without
// "version", replaces a non-finite value by the parameter's neutral value, clamps to the
// range and notifies the host; none opens a change gesture.
void applySpeedTree (const juce::ValueTree& tree, juce::AudioParameterFloat* speed);
void applyPitchTree (const juce::ValueTree& tree, juce::AudioParameterFloat* pitch);
void applyStretchTree (const juce::ValueTree& tree, juce::AudioParameterFloat* stretch);
void applySpindownTree (const juce::ValueTree& tree, juce::AudioParameterBool* spindown);
