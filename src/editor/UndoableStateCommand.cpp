#include "editor/UndoableStateCommand.h"

#include "editor/ParameterGesture.h"

namespace
{
using Function = UndoableStateCommand::Function;
using Action = UndoableStateCommand::Action;

template <typename Parameter>
using Applier = void (*) (const juce::ValueTree&, Parameter*);

template <typename Parameter>
Action makeParameterAction (PluginProcessor& processor,
                            Parameter* PluginProcessor::*parameter,
                            bool PluginProcessor::*gestureActive,
                            Applier<Parameter> apply,
                            const juce::ValueTree& before,
                            const juce::ValueTree& after,
                            Function post)
{
    auto applyState = [&processor, parameter, gestureActive, apply, post = std::move (post)] (const juce::ValueTree& state) {
        ParameterGesture::writeWithin (processor.*parameter, processor.*gestureActive, [&] { apply (state, processor.*parameter); });
        if (post)
            post();
    };
    return std::make_unique<UndoableStateCommand::SimpleAction> ([applyState, after] { applyState (after); },
                                                                 [applyState, before] { applyState (before); });
}

// Each record read from and written into the shared state block, field by field, as the field
// table declares it.
#define LOWTIDE_LOAD_FIELD(tree, name, type, value, gate, onRestore, onRead) r.name = block.name.load();
#define LOWTIDE_LOAD_RECORD(record, kind, fields) \
    [[maybe_unused]] void loadRecord (const SharedStateBlock& block, Model::record& r) { fields }
LOWTIDE_MODEL_LEAVES (LOWTIDE_LOAD_RECORD, LOWTIDE_LOAD_FIELD)
#undef LOWTIDE_LOAD_RECORD
#undef LOWTIDE_LOAD_FIELD

#define LOWTIDE_STORE_FIELD(tree, name, type, value, gate, onRestore, onRead) block.name.store (r.name);
#define LOWTIDE_STORE_RECORD(record, kind, fields) \
    [[maybe_unused]] void storeRecord (SharedStateBlock& block, const Model::record& r) { fields }
LOWTIDE_MODEL_LEAVES (LOWTIDE_STORE_RECORD, LOWTIDE_STORE_FIELD)
#undef LOWTIDE_STORE_RECORD
#undef LOWTIDE_STORE_FIELD

// A step that stores a record into the model; the old value is the model's when it is made.
template <typename Record>
Action makeRecordAction (PluginProcessor& processor, const Record& newValue)
{
    Record oldValue;
    loadRecord (processor, oldValue);
    return std::make_unique<UndoableStateCommand::SimpleAction> ([&processor, newValue] { storeRecord (processor, newValue); },
                                                                 [&processor, oldValue] { storeRecord (processor, oldValue); });
}
} // namespace

Action UndoableStateCommand::makeSpeedAction (PluginProcessor& p, const juce::ValueTree& before, const juce::ValueTree& after, Function post)
{
    return makeParameterAction (p, &PluginProcessor::speedParameter, &PluginProcessor::speedGestureActive, &applySpeedTree, before, after, std::move (post));
}

Action UndoableStateCommand::makePitchAction (PluginProcessor& p, const juce::ValueTree& before, const juce::ValueTree& after, Function post)
{
    return makeParameterAction (p, &PluginProcessor::pitchParameter, &PluginProcessor::pitchGestureActive, &applyPitchTree, before, after, std::move (post));
}

Action UndoableStateCommand::makeStretchAction (PluginProcessor& p, const juce::ValueTree& before, const juce::ValueTree& after, Function post)
{
    return makeParameterAction (p, &PluginProcessor::stretchParameter, &PluginProcessor::stretchGestureActive, &applyStretchTree, before, after, std::move (post));
}

Action UndoableStateCommand::makeSpindownAction (PluginProcessor& p, const juce::ValueTree& newState)
{
    return makeParameterAction (p, &PluginProcessor::spindownParameter, &PluginProcessor::spindownGestureActive, &applySpindownTree,
                                buildSpindownTree (p.spindownParameter), newState, {});
}

Action UndoableStateCommand::makeKeyAction (PluginProcessor& p, const Model::Key& key) { return makeRecordAction (p, key); }
Action UndoableStateCommand::makeReverbAction (PluginProcessor& p, const Model::Reverb& reverb) { return makeRecordAction (p, reverb); }
Action UndoableStateCommand::makePlaybackModeAction (PluginProcessor& p, const Model::PlaybackMode& mode) { return makeRecordAction (p, mode); }
Action UndoableStateCommand::makeChopAction (PluginProcessor& p, const Model::Chop& chop) { return makeRecordAction (p, chop); }
