/*
 * Checks the trees that hold the saved state, one level below the host's binary blocks: how
 * parameter trees and internal state trees are built, read, clamped and defaulted. Small helpers
 * build a tree with chosen properties, which is applied to a processor whose parameters or atomics
 * are then inspected. A table with one row per model field drives the last two tests, which walk
 * the declared fields and look up the matching row. They separate two stages of repair: what a
 * restore stores, and what readers, the engine among them, make of a stored value that is out of
 * range.
 */
#include "processor/PluginProcessor.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "processor/StateTree.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace
{
using namespace StateIds;

// The saved format's names, written out here so that a renamed declaration fails a test.
#define SAVED_NAME(name) const juce::Identifier name { #name };
// The # operator turns each name into its own text, so the identifier and its spelling agree.
// Being declared in this namespace, these hide identifiers of the same name that the
// using-directive brings in from StateIds; names not listed, such as InternalState, still come
// from there.
SAVED_NAME (ReverbTree) SAVED_NAME (ChopTree) SAVED_NAME (PlaybackModeTree) SAVED_NAME (PresetTree)
SAVED_NAME (OriginalTempoTree) SAVED_NAME (SpindownEngineTree)
SAVED_NAME (ReverbType) SAVED_NAME (chopLengthId) SAVED_NAME (chopSmoothMs) SAVED_NAME (playbackMode)
SAVED_NAME (originalTempo) SAVED_NAME (spindownEngine)
SAVED_NAME (SpeedTree) SAVED_NAME (PitchTree) SAVED_NAME (StretchTree) SAVED_NAME (SpindownTree)
SAVED_NAME (speedSemitone) SAVED_NAME (pitchSemitone) SAVED_NAME (stretchFactor) SAVED_NAME (isSpinningDown)
#undef SAVED_NAME

juce::ValueTree leaf (const juce::Identifier& type, std::initializer_list<std::pair<juce::Identifier, juce::var>> properties, bool versioned = true)
{
    // Passing false for versioned leaves out the version property, which the readers treat
    // differently: a parameter tree is then ignored, and an internal tree resets its fields.
    juce::ValueTree tree (type);
    if (versioned)
        tree.setProperty (version, 1, nullptr);
    for (const auto& [name, value] : properties)
        tree.setProperty (name, value, nullptr);
    return tree;
}

// The result holds a single group, so the fields of the other groups count as absent and should
// keep their values.
juce::ValueTree internalStateWith (juce::ValueTree child)
{
    juce::ValueTree internal (InternalState);
    internal.appendChild (child, nullptr);
    return internal;
}

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST (ParameterTrees, AppliersClampAndReplaceNonFiniteValues)
{
    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        float expected;
    };
    PluginProcessor p;
    // A missing value and an unusable one have different outcomes: an absent stretch gives 0.5,
    // while a NaN stretch gives 1.0. Finite values are clamped to the nearer end, so -20 becomes
    // -12 and 30 becomes 12.
    const Case cases[] = {
        { "speed below range", leaf (SpeedTree, { { speedSemitone, -20.0 } }), -12.0f },
        { "speed not finite", leaf (SpeedTree, { { speedSemitone, nan } }), 0.0f },
        { "stretch missing", leaf (StretchTree, {}), 0.5f },
        { "stretch not finite", leaf (StretchTree, { { stretchFactor, nan } }), 1.0f },
        { "pitch above range", leaf (PitchTree, { { pitchSemitone, 30.0 } }), 12.0f },
    };
    for (const auto& c : cases)
    {
        // Resets the three parameters for each case, so that a value left by the previous case
        // cannot satisfy this one.
        render::floatParameter (p, HostParameter::speed)->setValueNotifyingHost (0.3f);
        render::floatParameter (p, HostParameter::stretch)->setValueNotifyingHost (0.3f);
        render::floatParameter (p, HostParameter::pitch)->setValueNotifyingHost (0.3f);
        // Offers the tree to all three parameters, as only the one matching its type should react.
        // The value checked below is that parameter's.
        for (const auto which : { HostParameter::speed, HostParameter::stretch, HostParameter::pitch })
            applyParameterTree (c.tree, which, *render::floatParameter (p, which));
        const auto type = c.tree.getType();
        const float actual = type == SpeedTree ? render::floatParameter (p, HostParameter::speed)->get() : type == PitchTree ? render::floatParameter (p, HostParameter::pitch)->get() : render::floatParameter (p, HostParameter::stretch)->get();
        EXPECT_NEAR (actual, c.expected, 1.0e-4f) << c.name;
    }
}

TEST (ParameterTrees, TreesWithoutVersionOrOfAnotherTypeChangeNothing)
{
    PluginProcessor p;
    render::floatParameter (p, HostParameter::speed)->setValueNotifyingHost (0.25f);
    auto& speed = *render::floatParameter (p, HostParameter::speed);
    // Three trees that must be ignored: one without a version, one of the wrong type although it
    // carries the speed property, and an invalid empty one. The 0.25 set above would change if any
    // were applied.
    applyParameterTree (leaf (SpeedTree, { { speedSemitone, -6.0 } }, false), HostParameter::speed, speed);
    applyParameterTree (leaf (PitchTree, { { speedSemitone, -6.0 } }), HostParameter::speed, speed);
    applyParameterTree ({}, HostParameter::speed, speed);
    // getValue returns the normalised value that was set, whereas get would return semitones. It
    // is called through the base class because the float parameter does not expose it publicly.
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter&> (speed).getValue(), 0.25f);

    auto& spindown = *render::toggleParameter (p, HostParameter::spindown);
    applyParameterTree (leaf (SpindownTree, { { isSpinningDown, true } }), HostParameter::spindown, spindown);
    EXPECT_TRUE (spindown.get());
    // This tree is built from the processor's live parameter, which was just switched on; the
    // calls below build theirs from a value passed in.
    EXPECT_TRUE (static_cast<bool> (p.hostParameters().buildTree (HostParameter::spindown)[isSpinningDown]));
    EXPECT_FALSE (static_cast<bool> (buildParameterTree (HostParameter::spindown, 0.0f)[isSpinningDown]));
    EXPECT_TRUE (buildParameterTree (HostParameter::spindown, 1.0f)[isSpinningDown].isBool()) << "a toggle is saved as a boolean";
    EXPECT_TRUE (buildParameterTree (HostParameter::speed, -3.0f)[speedSemitone].isDouble()) << "a continuous value as a double";
}

TEST (InternalTrees, ReadingRulesAndDefaults)
{
    PluginProcessor p;

    // UseReverb is missing, so the type beside it is not read either: both fields take their
    // defaults, and ReverbType becomes 1 rather than the 2 in the tree.
    p.applyInternalState (internalStateWith (leaf (ReverbTree, { { ReverbType, 2 } })));
    EXPECT_FALSE (p.state().UseReverb.load());
    EXPECT_EQ (p.state().ReverbType.load(), 1);

    // The two chop fields follow different rules. The smoothing time is clamped while restoring,
    // 100 to 40 and 0.2 to 1, but the length is stored as it comes.
    p.applyInternalState (internalStateWith (leaf (ChopTree, { { chopLengthId, 7 }, { chopSmoothMs, 100.0 } })));
    EXPECT_EQ (p.state().chopLengthId.load(), 7);
    EXPECT_FLOAT_EQ (p.state().chopSmoothMs.load(), 40.0f);
    p.applyInternalState (internalStateWith (leaf (ChopTree, { { chopLengthId, -3 }, { chopSmoothMs, 0.2 } })));
    EXPECT_EQ (p.state().chopLengthId.load(), -3); // stored as read; readers treat it as the default row
    EXPECT_FLOAT_EQ (p.state().chopSmoothMs.load(), 1.0f);

    // 3 is stored unchanged although readers do not accept it; fieldRows below lists it as read
    // back as 1.
    p.applyInternalState (internalStateWith (leaf (PlaybackModeTree, { { playbackMode, 3 } })));
    EXPECT_EQ (p.state().playbackMode.load(), 3);

    TestAccess::sharedState (p).presetName.store ("Something");
    TestAccess::sharedState (p).isPresetDirty.store (true);
    // The tree is present but has no name, which gives "Unnamed Preset". The name and dirty flag
    // are set beforehand so that the reset is visible.
    p.applyInternalState (internalStateWith (leaf (PresetTree, {})));
    EXPECT_FALSE (p.state().isPresetDirty.load());
    EXPECT_EQ (p.state().presetName.load(), "Unnamed Preset");

    p.applyInternalState (internalStateWith (leaf (OriginalTempoTree, { { originalTempo, nan } })));
    EXPECT_FLOAT_EQ (p.state().originalTempo.load(), 120.0f);
}

TEST (InternalTrees, AbsentTreesLeaveFieldsAndUnversionedTreesReset)
{
    PluginProcessor p;
    TestAccess::sharedState (p).originalKey.store (7);
    TestAccess::sharedState (p).originalTempo.store (93.0f);
    TestAccess::sharedState (p).spindownEngine.store (0);
    TestAccess::sharedState (p).UseReverb.store (true);

    juce::ValueTree userPreset (InternalState);
    // The tree's value and the one already stored are both 0, yet 1 is expected. Only a reset to
    // the default gives that: neither keeping the old value nor reading the unversioned tree
    // would.
    userPreset.appendChild (leaf (SpindownEngineTree, { { spindownEngine, 0 } }, false), nullptr);
    p.applyInternalState (userPreset);

    EXPECT_EQ (p.state().originalKey.load(), 7);
    EXPECT_FLOAT_EQ (p.state().originalTempo.load(), 93.0f);
    EXPECT_TRUE (p.state().UseReverb.load());
    EXPECT_EQ (p.state().spindownEngine.load(), 1);
}

// Every declared field: where the saved tree keeps it, its default, a value that must survive
// the atomics, the tree's XML text form and the engine's copy, and a hostile value with what a
// restore stores and what every reader then makes of it.
struct FieldRow
{
    const char* name;
    const char* tree;
    // One numeric type serves bool, int and float fields; the tests cast to the field's own type
    // before comparing. Fractions such as 87.25 are exact in a float, so equality holds.
    double defaultValue, changed;
    juce::var hostile;
    double stored, read;
};

// Where stored and read differ, the repair is left to the reader: originalKey -5 stays -5 and
// reads as 7, its equal modulo 12. Where they agree, the restore has already settled it:
// chopSmoothMs 0.2 is stored as 1. A reader's repair need not be the default, as spindownEngine 7
// reads as 0 while its default is 1.
const FieldRow fieldRows[] = {
    { "UseReverb", "ReverbTree", 0, 1, 5, 1, 1 },
    { "ReverbType", "ReverbTree", 1, 2, 7, 7, 2 },
    { "disableGainReduction", "ProcessingEffectsTree", 0, 1, "yes", 1, 1 },
    { "disableLimiter", "ProcessingEffectsTree", 0, 1, -1, 1, 1 },
    { "originalKey", "KeyTree", 0, 7, -5, -5, 7 },
    { "originalTempo", "OriginalTempoTree", 120, 87.25, std::numeric_limits<double>::infinity(), 120, 120 },
    { "isPresetDirty", "PresetTree", 0, 1, 2, 1, 1 },
    { "playbackMode", "PlaybackModeTree", 1, 4, 3, 3, 1 },
    { "isReversed", "ReverseTree", 0, 1, 1, 1, 1 },
    { "chopLengthId", "ChopTree", 5, 8, 12, 12, 5 },
    { "chopSmoothMs", "ChopTree", 6, 40, 0.2, 1, 1 },
    { "spindownEngine", "SpindownEngineTree", 1, 0, 7, 7, 0 },
};

// The declared fields drive the loop, so adding a field without a row here fails the tests. The
// failed assertion leaves only the inner lambda, which avoids dereferencing the end iterator and
// lets the remaining fields be visited.
template <typename Visit>
void forEachFieldWithRow (Visit&& visit)
{
    forEachModelField ([&] (const auto& field, auto member) {
        // Wrapped in a String so that the text is compared, not the addresses of two character
        // arrays.
        const auto row = std::find_if (std::begin (fieldRows), std::end (fieldRows), [&] (const FieldRow& r) { return juce::String (r.name) == field.name; });
        ASSERT_NE (row, std::end (fieldRows)) << field.name << " has no row";
        visit (field, member, *row);
    });
}

TEST (ModelFieldTable, EveryFieldRoundTripsThroughTreeAtomicsAndEngineSettings)
{
    ModelValues changed;
    forEachFieldWithRow ([&] (const auto& field, auto member, const FieldRow& row) {
        using T = typename std::decay_t<decltype (field)>::Type;
        // Checks the default of a new ModelValues before the next lines overwrite it, so the same
        // pass also fills in the changed model.
        EXPECT_EQ (changed.*member, static_cast<T> (row.defaultValue)) << field.name;
        EXPECT_STREQ (field.tree, row.tree);
        changed.*member = static_cast<T> (row.changed);
    });

    PluginProcessor saved;
    TestAccess::sharedState (saved).storeModel (changed);
    TestAccess::sharedState (saved).presetName.store ("Quotes \" & <angles>");
    // Going through text matters: after parsing, the properties are strings, so the restore must
    // convert them back to bools, ints and floats.
    const auto text = saved.createInternalStateTree().createXml()->toString();
    const auto fromText = juce::ValueTree::fromXml (text);
    forEachFieldWithRow ([&] (const auto& field, auto, const FieldRow& row) {
        EXPECT_TRUE (fromText.getChildWithName (row.tree).hasProperty (row.name)) << field.name;
    });

    PluginProcessor restored;
    restored.applyInternalState (fromText);
    EXPECT_TRUE (restored.state().loadModel() == changed);
    EXPECT_EQ (restored.state().presetName.load(), "Quotes \" & <angles>");
    // The engine's copy must already hold the restored model when applyInternalState returns.
    EXPECT_TRUE (restored.engineSettings().model == changed);
    EXPECT_TRUE (restored.createInternalStateTree().isEquivalentTo (saved.createInternalStateTree()));
}

TEST (ModelFieldTable, HostileValuesAreRepairedByTheRestoreOrTheirReaders)
{
    forEachFieldWithRow ([&] (const auto& field, auto member, const FieldRow& row) {
        using T = typename std::decay_t<decltype (field)>::Type;
        // The field's gate must be present for the field to be read at all.
        juce::ValueTree tree (row.tree);
        tree.setProperty (version, 1, nullptr);
        // Must come before the next line. Where a field is its own gate, the hostile value then
        // replaces this 1; in the other order the 1 would overwrite the value under test.
        tree.setProperty (field.gate, 1, nullptr);
        tree.setProperty (field.name, row.hostile, nullptr);

        PluginProcessor p;
        p.applyInternalState (internalStateWith (tree));
        const auto model = p.state().loadModel();
        // First the value as the restore left it in the atomics, then the same model as its
        // readers see it.
        EXPECT_EQ (model.*member, static_cast<T> (row.stored)) << field.name;
        EXPECT_EQ (model.readable().*member, static_cast<T> (row.read)) << field.name;
    });

    // The engine reads through the same rules.
    ModelValues hostile;
    // Handed straight to the engine, so no restore has had a chance to clamp anything. ReverbType
    // 0 tests the low side, where the table's 7 tests the high side.
    hostile.playbackMode = 3;
    hostile.chopLengthId = 12;
    hostile.ReverbType = 0;
    hostile.spindownEngine = 7;
    EngineSettings settings;
    settings.sampleRate = 44100.0f;
    settings.numChannels = 2;
    settings.maxBlockSize = 64;
    settings.model = hostile;
    RealtimeManager engine;
    engine.prepare (settings);
    // prepare has to run first, as these readouts are expected to show the repaired values: mode 3
    // appears as simple and chop length 12 as the default.
    EXPECT_EQ (engine.readouts().playbackMode.load(), PlaybackMode::simple);
    EXPECT_EQ (engine.readouts().chopLengthId.load(), defaultChopLengthId);
    EXPECT_EQ (engine.readouts().ReverbType.load(), ReverbKind::parallel);
    EXPECT_EQ (engine.readouts().activeSpindownEngine.load(), SpindownEngineKind::varispeed);
}

} // namespace
