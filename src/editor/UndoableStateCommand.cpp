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

// A step that stores a record into the model: `store` writes one record's fields.
template <typename Record, typename Store>
Action makeFieldAction (const Record& newValue, const Record& oldValue, Store store)
{
    return std::make_unique<UndoableStateCommand::SimpleAction> ([store, newValue] { store (newValue); },
                                                                 [store, oldValue] { store (oldValue); });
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

Action UndoableStateCommand::makeKeyAction (PluginProcessor& p, const Model::Key& key)
{
    return makeFieldAction (key, Model::Key { p.originalKey.load() }, [&p] (const Model::Key& k) { p.originalKey.store (k.originalKey); });
}

Action UndoableStateCommand::makeReverbAction (PluginProcessor& p, const Model::Reverb& reverb)
{
    return makeFieldAction (reverb, Model::Reverb { p.UseReverb.load(), p.ReverbType.load() }, [&p] (const Model::Reverb& r) {
        p.UseReverb.store (r.UseReverb);
        p.ReverbType.store (r.ReverbType);
    });
}

Action UndoableStateCommand::makePlaybackModeAction (PluginProcessor& p, const Model::PlaybackMode& mode)
{
    return makeFieldAction (mode, Model::PlaybackMode { p.playbackMode.load() }, [&p] (const Model::PlaybackMode& m) { p.playbackMode.store (m.playbackMode); });
}

Action UndoableStateCommand::makeChopAction (PluginProcessor& p, const Model::Chop& chop)
{
    return makeFieldAction (chop, Model::Chop { p.chopLengthId.load(), p.chopSmoothMs.load() }, [&p] (const Model::Chop& c) {
        p.chopLengthId.store (c.chopLengthId);
        p.chopSmoothMs.store (c.chopSmoothMs);
    });
}
