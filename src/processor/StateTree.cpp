/*
 * Builds the saved state's nodes from plain values and applies saved nodes back to them. The
 * model's leaves are generated from the field lists, while each host parameter has a small tree of
 * its own. Reading separates two cases: an absent node leaves the current value alone, but a model
 * leaf that is present without its markers resets its fields to their defaults. Numbers saved as
 * text are checked before the framework converts them.
 */
#include "processor/StateTree.h"

#include "services/NumberText.h"

#include <optional>

using namespace StateIds;

// The readers below test only that the version property exists, not which number it holds.
juce::ValueTree makeVersionedTree (const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    tree.setProperty (version, 1, nullptr);
    return tree;
}

namespace
{
// A stored value as the framework may read it: nothing (void) for a text whose number would
// overflow the framework's reader. Values read back from a saved tree are texts.
juce::var readableNumber (const juce::var& value, std::uint64_t largestIntegerPart)
{
    if (value.isString() && ! NumberText::fitsFrameworkReaders (value.toString().getCharPointer(), largestIntegerPart))
        return {};
    return value;
}

juce::var toVar (bool value) { return value; }
juce::var toVar (int32_t value) { return value; }
juce::var toVar (float value) { return static_cast<double> (value); }

// Integers and flags are read by the framework's 32-bit reader; a number with a fractional part
// goes through the floating-point reader, which only the exponent's length can overflow.
std::uint64_t largestIntegerPart (bool) { return NumberText::largestFor32Bits; }
std::uint64_t largestIntegerPart (int32_t) { return NumberText::largestFor32Bits; }
std::uint64_t largestIntegerPart (float) { return NumberText::anyIntegerPart; }

// The unnamed second argument only picks the overload by the field's type; readField passes the
// default value for it.
bool fromVar (const juce::var& value, bool) { return static_cast<bool> (value); }
int32_t fromVar (const juce::var& value, int32_t) { return static_cast<int> (value); }
float fromVar (const juce::var& value, float) { return static_cast<float> (static_cast<double> (value)); }

// A leaf of "InternalState": "version" 1, then the fields in the order given.
juce::ValueTree makeModelLeaf (const char* type, std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto leaf = makeVersionedTree (juce::Identifier (type));
    for (const auto& [name, value] : fields)
        leaf.setProperty (juce::Identifier (name), value, nullptr);
    return leaf;
}

// What a saved tree says about one field: nothing (its leaf is absent), or the value to store.
template <typename T>
std::optional<T> readField (const juce::ValueTree& internalState, const char* tree, const char* name, const char* gate,
                            T defaultValue, T (*restored) (T) noexcept)
{
    const auto leaf = internalState.getChildWithName (juce::Identifier (tree));
    if (! leaf.isValid())
        return std::nullopt;
    // The gate is a property that must be in the leaf before this field is believed; without it
    // the field takes its default, not the value now in the model.
    if (! leaf.hasProperty (StateIds::version) || ! leaf.hasProperty (juce::Identifier (gate)))
        return defaultValue;
    const auto value = readableNumber (leaf.getProperty (juce::Identifier (name)), largestIntegerPart (defaultValue));
    // Void covers both a property that is missing and a text that was refused. The restored
    // function sees only values really read, so a default is stored as it stands.
    return value.isVoid() ? defaultValue : restored (fromVar (value, defaultValue));
}
} // namespace

#define LOWTIDE_LEAF_PROPERTY(tree, name, type, value, gate, onRestore, onRead) { #name, toVar (r.name) },
// Each field expands to a { "name", value } pair, so property names in the saved tree are the C++
// field names: renaming a field changes what is written.
#define LOWTIDE_DEFINE_LEAF_BUILDER(record, kind, fields) \
    juce::ValueTree make##record##Tree (const Model::record& r) { return makeModelLeaf (#record "Tree", { fields }); }
LOWTIDE_MODEL_LEAVES (LOWTIDE_DEFINE_LEAF_BUILDER, LOWTIDE_LEAF_PROPERTY)
#undef LOWTIDE_DEFINE_LEAF_BUILDER
#undef LOWTIDE_LEAF_PROPERTY

juce::ValueTree makeInternalStateTree (const ModelValues& model, const juce::String& presetName)
{
    auto tree = makeVersionedTree (InternalState);
#define LOWTIDE_RECORD_FIELD(tree, name, type, value, gate, onRestore, onRead) model.name,
// The record is filled by position, so its fields must be listed in the order in which it takes
// them.
#define LOWTIDE_APPEND_LEAF(record, kind, fields) tree.appendChild (make##record##Tree (Model::record { fields }), nullptr);
    LOWTIDE_MODEL_LEAVES (LOWTIDE_APPEND_LEAF, LOWTIDE_RECORD_FIELD)
#undef LOWTIDE_APPEND_LEAF
#undef LOWTIDE_RECORD_FIELD
    tree.getChildWithName (juce::Identifier (PresetNameField::tree)).setProperty (juce::Identifier (PresetNameField::name), presetName, nullptr);
    return tree;
}

// Model and preset name must come in holding the current values, because whatever the saved tree
// does not mention is left as it was.
void applyInternalStateTree (const juce::ValueTree& internalState, ModelValues& model, juce::String& presetName)
{
    forEachModelField ([&] (const auto& field, auto member) {
        if (const auto value = readField (internalState, field.tree, field.name, field.gate, field.defaultValue, field.restored))
            model.*member = *value;
    });

    const auto leaf = internalState.getChildWithName (juce::Identifier (PresetNameField::tree));
    if (! leaf.isValid())
        return;
    const bool read = leaf.hasProperty (StateIds::version) && leaf.hasProperty (juce::Identifier (PresetNameField::gate));
    presetName = read ? leaf.getProperty (juce::Identifier (PresetNameField::name), PresetNameField::defaultValue).toString()
                      : juce::String (PresetNameField::defaultValue);
}

juce::ValueTree buildParameterTree (HostParameter which, float value)
{
    const auto& info = parameterInfo (which);
    auto tree = makeVersionedTree (juce::Identifier (info.tree));
    // A toggle is saved as true from 0.5 upwards; other parameters are saved in their own units,
    // not as 0 to 1.
    tree.setProperty (juce::Identifier (info.property), info.isToggle() ? juce::var (value >= 0.5f) : juce::var (static_cast<double> (value)), nullptr);
    return tree;
}

void applyParameterTree (const juce::ValueTree& tree, HostParameter which, juce::RangedAudioParameter& parameter)
{
    const auto& info = parameterInfo (which);
    // A tree of another type or without a version changes nothing and does not notify the host.
    if (! tree.isValid() || tree.getType() != juce::Identifier (info.tree) || ! tree.hasProperty (version))
        return;

    const juce::Identifier property (info.property);
    if (info.isToggle())
    {
        parameter.setValueNotifyingHost (static_cast<bool> (tree.getProperty (property, false)) ? 1.0f : 0.0f);
        return;
    }

    // A missing property counts as 0.0 and is limited to the range below; a text that cannot be
    // read falls back to the default instead.
    const auto stored = readableNumber (tree.getProperty (property, 0.0), NumberText::anyIntegerPart);
    auto value = static_cast<float> (static_cast<double> (stored));
    // NaN has to be caught here, since it would pass through the comparisons in jlimit unchanged.
    if (stored.isVoid() || ! std::isfinite (value))
        value = info.range.defaultValue;

    const auto& range = parameter.getNormalisableRange();
    // The host takes 0 to 1, so the value is placed linearly between start and end: in a range of
    // 60 to 180, 90 becomes 0.25, and 300 gives 2 and is limited to 1.
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (value - range.start) / (range.end - range.start)));
}
