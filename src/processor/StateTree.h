#pragma once

#include "model/ModelFields.h"
#include "processor/HostParameters.h"
#include "processor/StateIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's state as one value tree: "PLUGINSTATE" with "ParameterState" (the host
// parameters, declared in processor/HostParameters.h) and "InternalState" (the persisted model, whose fields are declared in
// model/ModelFields.h). Host sessions, preset files, undo
// steps and slider drag snapshots all use it. The functions here are stateless and may run on
// any thread.

// The value records the undoable commands capture: one per leaf of "InternalState", holding that
// leaf's numeric fields (at their defaults) as model/ModelFields.h declares them. The preset's
// name is a text only the message thread touches, so it stays out of Model::Preset.
namespace Model
{
#define LOWTIDE_MODEL_RECORD_MEMBER(tree, name, type, value, gate, onRestore, onRead) type name = ModelFields::name.defaultValue;
#define LOWTIDE_MODEL_RECORD(record, kind, fields) \
    struct record                                  \
    {                                              \
        fields                                     \
    };
LOWTIDE_MODEL_LEAVES (LOWTIDE_MODEL_RECORD, LOWTIDE_MODEL_RECORD_MEMBER)
#undef LOWTIDE_MODEL_RECORD
#undef LOWTIDE_MODEL_RECORD_MEMBER
} // namespace Model

// A node of the given type with "version" 1 as its first property.
juce::ValueTree makeVersionedTree (const juce::Identifier& type);

// The leaf trees of "InternalState", one builder per value record: makeReverbTree,
// makeProcessingEffectsTree, makeKeyTree, makeOriginalTempoTree, makePresetTree,
// makePlaybackModeTree, makeReverseTree, makeChopTree and makeSpindownEngineTree, each taking
// its Model:: record. A leaf is "<record>Tree" with "version" 1 and the record's fields in their
// declared order; "PresetTree" gets the preset's name from makeInternalStateTree.
#define LOWTIDE_DECLARE_LEAF_BUILDER(record, kind, fields) juce::ValueTree make##record##Tree (const Model::record&);
#define LOWTIDE_NO_FIELD(...)
LOWTIDE_MODEL_LEAVES (LOWTIDE_DECLARE_LEAF_BUILDER, LOWTIDE_NO_FIELD)
#undef LOWTIDE_NO_FIELD
#undef LOWTIDE_DECLARE_LEAF_BUILDER

// The "InternalState" tree of a model, and the model read back from one: a leaf absent from the
// tree leaves its fields alone, a leaf without "version" resets them to their defaults, and a
// field whose gate is missing from its leaf takes its default.
juce::ValueTree makeInternalStateTree (const ModelValues& model, const juce::String& presetName);
void applyInternalStateTree (const juce::ValueTree& internalState, ModelValues& model, juce::String& presetName);

// The leaf tree of a host parameter: "<stem>Tree" with "version" 1 and the value under the
// parameter's property, as a double (a toggle's as a boolean, on from 0.5 up).
juce::ValueTree buildParameterTree (HostParameter, float value);

// The only code that sets a parameter. It ignores a tree of another type or without "version",
// replaces a non-finite value by the parameter's default, clamps to the range and notifies the
// host; it opens no change gesture.
void applyParameterTree (const juce::ValueTree& tree, HostParameter, juce::RangedAudioParameter& parameter);
