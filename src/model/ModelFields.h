#pragma once

#include "model/ChopOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// What a restore or a reader makes of a stored value that a hostile session or preset may have
// set to anything. A restore keeps integers as they are (their readers cope) and repairs only
// what no reader could use.
namespace ModelNormalise
{
inline constexpr bool keep (bool value) noexcept { return value; }
inline constexpr int32_t keep (int32_t value) noexcept { return value; }
inline constexpr float keep (float value) noexcept { return value; }

inline constexpr float defaultTempo = 120.0f;
inline constexpr float defaultSmoothingMs = 6.0f;

inline float finiteTempo (float bpm) noexcept { return std::isfinite (bpm) ? bpm : defaultTempo; }
inline float smoothingMs (float ms) noexcept { return std::isfinite (ms) ? std::clamp (ms, 1.0f, 40.0f) : defaultSmoothingMs; }
inline constexpr int32_t chopLength (int32_t id) noexcept { return isKnownChopLength (id) ? id : defaultChopLengthId; }
inline constexpr int32_t playbackMode (int32_t mode) noexcept { return mode == 4 || mode == 5 ? mode : 1; }
inline constexpr int32_t reverbKind (int32_t kind) noexcept { return kind == 1 ? 1 : 2; }
inline constexpr int32_t spindownEngine (int32_t engine) noexcept { return engine == 1 ? 1 : 0; }
inline constexpr int32_t keyNote (int32_t key) noexcept { return ((key % 12) + 12) % 12; }
} // namespace ModelNormalise

// The persisted model, declared once, leaf tree by leaf tree in the order "InternalState" holds
// them:
//   LEAF (record, kind, fields)  the leaf "<record>Tree", whose fields the value record
//                                Model::<record> holds; its kind says whether a preset carries it
//                                (setting) or leaves it to the material being played (material)
//   X (tree, name, type, default, gate, restored, readable), one per field of the leaf:
//     tree      the leaf tree that holds it
//     name      the field's name, which is also its attribute in the tree
//     type      bool, int32_t or float (stored in the tree as boolean, integer, double)
//     default   its value in a fresh model and when a saved tree lacks it
//     gate      the field of the same tree whose absence from a saved tree resets this one too
//     restored  what a restore stores for a read value
//     readable  what every reader makes of the stored value
// The one text field, the preset name, is declared on its own below: only the message thread
// may touch it, so it never joins the plain copies the audio thread works with.
#define LOWTIDE_MODEL_LEAVES(LEAF, X) \
    LEAF (Reverb, setting, \
          X (ReverbTree,            UseReverb,            bool,    false, UseReverb,            keep,        keep) \
          X (ReverbTree,            ReverbType,           int32_t, 1,     UseReverb,            keep,        reverbKind)) \
    LEAF (ProcessingEffects, setting, \
          X (ProcessingEffectsTree, disableGainReduction, bool,    false, disableGainReduction, keep,        keep) \
          X (ProcessingEffectsTree, disableLimiter,       bool,    false, disableLimiter,       keep,        keep)) \
    LEAF (Key, material, \
          X (KeyTree,               originalKey,          int32_t, 0,     originalKey,          keep,        keyNote)) \
    LEAF (OriginalTempo, material, \
          X (OriginalTempoTree,     originalTempo,        float,   ModelNormalise::defaultTempo, originalTempo,       finiteTempo, finiteTempo)) \
    LEAF (Preset, setting, \
          X (PresetTree,            isPresetDirty,        bool,    false, isPresetDirty,        keep,        keep)) \
    LEAF (PlaybackMode, setting, \
          X (PlaybackModeTree,      playbackMode,         int32_t, 1,     playbackMode,         keep,        playbackMode)) \
    LEAF (Reverse, setting, \
          X (ReverseTree,           isReversed,           bool,    false, isReversed,           keep,        keep)) \
    LEAF (Chop, setting, \
          X (ChopTree,              chopLengthId,         int32_t, defaultChopLengthId, chopLengthId,         keep,        chopLength) \
          X (ChopTree,              chopSmoothMs,         float,   ModelNormalise::defaultSmoothingMs, chopLengthId,         smoothingMs, smoothingMs)) \
    LEAF (SpindownEngine, setting, \
          X (SpindownEngineTree,    spindownEngine,       int32_t, 1,     spindownEngine,       keep,        spindownEngine))

// Every numeric field, in declaration order.
#define LOWTIDE_MODEL_LEAF_FIELDS(record, kind, fields) fields
#define LOWTIDE_MODEL_NUMBER_FIELDS(X) LOWTIDE_MODEL_LEAVES (LOWTIDE_MODEL_LEAF_FIELDS, X)

// Whether a preset carries a leaf tree. The material's own key and tempo stay with the session,
// so loading a preset keeps them.
enum class ModelLeafKind
{
    setting,
    material
};

struct ModelLeaf
{
    const char* tree;
    ModelLeafKind kind;
};

#define LOWTIDE_MODEL_LEAF_ROW(record, kind, fields) ModelLeaf { #record "Tree", ModelLeafKind::kind },
#define LOWTIDE_MODEL_NO_FIELD(...)
inline constexpr ModelLeaf modelLeaves[] = { LOWTIDE_MODEL_LEAVES (LOWTIDE_MODEL_LEAF_ROW, LOWTIDE_MODEL_NO_FIELD) };
#undef LOWTIDE_MODEL_NO_FIELD
#undef LOWTIDE_MODEL_LEAF_ROW

// The preset name: the tree "PresetTree" after "isPresetDirty", read only when "isPresetDirty"
// is present. A saved tree without it means "Unnamed Preset"; a fresh instance starts as
// "Default Preset".
namespace PresetNameField
{
inline constexpr const char* tree = "PresetTree";
inline constexpr const char* name = "presetName";
inline constexpr const char* gate = "isPresetDirty";
inline constexpr const char* defaultValue = "Unnamed Preset";
inline constexpr const char* startValue = "Default Preset";
} // namespace PresetNameField

// One declared field, for code that walks them all (tree builders and appliers, tests).
template <typename T>
struct ModelField
{
    using Type = T;
    const char* tree;
    const char* name;
    T defaultValue;
    const char* gate;
    T (*restored) (T) noexcept;
    T (*readable) (T) noexcept;
};

namespace ModelFields
{
#define LOWTIDE_DECLARE_MODEL_FIELD(tree, name, type, value, gate, onRestore, onRead) \
    inline const ModelField<type> name { #tree, #name, value, #gate, &ModelNormalise::onRestore, &ModelNormalise::onRead };
LOWTIDE_MODEL_NUMBER_FIELDS (LOWTIDE_DECLARE_MODEL_FIELD)
#undef LOWTIDE_DECLARE_MODEL_FIELD
} // namespace ModelFields

// A plain copy of the numeric model fields, as the engine receives it with every block.
struct ModelValues
{
#define LOWTIDE_MODEL_VALUE_MEMBER(tree, name, type, value, gate, onRestore, onRead) type name = value;
    LOWTIDE_MODEL_NUMBER_FIELDS (LOWTIDE_MODEL_VALUE_MEMBER)
#undef LOWTIDE_MODEL_VALUE_MEMBER

    // Every field as its readers take it.
    ModelValues readable() const noexcept
    {
        ModelValues safe;
#define LOWTIDE_MODEL_READABLE(tree, name, type, value, gate, onRestore, onRead) safe.name = ModelFields::name.readable (name);
        LOWTIDE_MODEL_NUMBER_FIELDS (LOWTIDE_MODEL_READABLE)
#undef LOWTIDE_MODEL_READABLE
        return safe;
    }

    bool operator== (const ModelValues&) const = default;
};

// Calls visit (field, member pointer) for every numeric field, in declaration order.
template <typename Visitor>
void forEachModelField (Visitor&& visit)
{
#define LOWTIDE_VISIT_MODEL_FIELD(tree, name, type, value, gate, onRestore, onRead) visit (ModelFields::name, &ModelValues::name);
    LOWTIDE_MODEL_NUMBER_FIELDS (LOWTIDE_VISIT_MODEL_FIELD)
#undef LOWTIDE_VISIT_MODEL_FIELD
}

namespace PlaybackMode
{
    inline constexpr int32_t simple = 1;
    inline constexpr int32_t chop = 4;
    inline constexpr int32_t stretch = 5;
}

namespace ReverbKind
{
    inline constexpr int32_t serial = 1;
    inline constexpr int32_t parallel = 2;
}

namespace SpindownEngineKind
{
    inline constexpr int32_t varispeed = 0;
    inline constexpr int32_t original = 1;
}
