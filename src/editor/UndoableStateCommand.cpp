/*
 * Builds undo steps out of two closures over one setter, one holding the new value and one the
 * old. Model steps go through makeRecordAction, which picks the loadRecord and storeRecord
 * overloads by record type; parameter steps get both states from the caller. Making a step changes
 * nothing until it is performed.
 */
#include "editor/UndoableStateCommand.h"

namespace
{
using Function = UndoableStateCommand::Function;
using Action = UndoableStateCommand::Action;

// Each record read from and written into the model, field by field, as the field table declares it.
#define LOWTIDE_LOAD_FIELD(tree, name, type, value, gate, onRestore, onRead) r.name = model.name;
// Expands to one overload for each record in the leaf table, including records without a factory
// below, hence maybe_unused.
#define LOWTIDE_LOAD_RECORD(record, kind, fields) \
    [[maybe_unused]] void loadRecord (const ModelValues& model, Model::record& r) { fields }
LOWTIDE_MODEL_LEAVES (LOWTIDE_LOAD_RECORD, LOWTIDE_LOAD_FIELD)
#undef LOWTIDE_LOAD_RECORD
#undef LOWTIDE_LOAD_FIELD

#define LOWTIDE_STORE_FIELD(tree, name, type, value, gate, onRestore, onRead) model.name = r.name;
#define LOWTIDE_STORE_RECORD(record, kind, fields) \
    [[maybe_unused]] void storeRecord (ModelValues& model, const Model::record& r) { fields }
LOWTIDE_MODEL_LEAVES (LOWTIDE_STORE_RECORD, LOWTIDE_STORE_FIELD)
#undef LOWTIDE_STORE_RECORD
#undef LOWTIDE_STORE_FIELD

// A step that stores a record into the model; the old value is the model's when it is made.
template <typename Record>
Action makeRecordAction (PluginProcessor& processor, const Record& newValue)
{
    Record oldValue;
    loadRecord (processor.state().loadModel(), oldValue);
    // Writes only this record's fields, so undoing a key change leaves later reverb edits alone.
    // The processor is held by reference and must outlive the step.
    const auto store = [&processor] (const Record& value) { processor.changeModel ([&value] (ModelValues& model) { storeRecord (model, value); }); };
    return std::make_unique<UndoableStateCommand::SimpleAction> ([store, newValue] { store (newValue); }, [store, oldValue] { store (oldValue); });
}
} // namespace

Action UndoableStateCommand::makeParameterAction (PluginProcessor& processor, HostParameter which, const juce::ValueTree& before,
                                                 const juce::ValueTree& after, Function post)
{
    auto applyState = [&processor, which, post = std::move (post)] (const juce::ValueTree& state) {
        processor.hostParameters().applyTreeWithinGesture (which, state);
        if (post)
            post();
    };
    // Each closure owns a copy of `post`, but the trees still share data with the caller's, so
    // changing those afterwards would change the step.
    return std::make_unique<SimpleAction> ([applyState, after] { applyState (after); }, [applyState, before] { applyState (before); });
}

Action UndoableStateCommand::makeKeyAction (PluginProcessor& p, const Model::Key& key) { return makeRecordAction (p, key); }
Action UndoableStateCommand::makeReverbAction (PluginProcessor& p, const Model::Reverb& reverb) { return makeRecordAction (p, reverb); }
Action UndoableStateCommand::makePlaybackModeAction (PluginProcessor& p, const Model::PlaybackMode& mode) { return makeRecordAction (p, mode); }
Action UndoableStateCommand::makeChopAction (PluginProcessor& p, const Model::Chop& chop) { return makeRecordAction (p, chop); }
