#pragma once

#include "processor/PluginProcessor.h"
#include "processor/StateTree.h"

#include <functional>
#include <memory>

// Undo steps for each kind of model state. A factory captures the new and the old state when
// it runs; the undo manager then performs the step, and undo and redo re-apply the captured
// states whatever the model holds at that moment.
class UndoableStateCommand
{
public:
    using Function = std::function<void()>;

    // One step: a perform and an undo function. Steps are never merged, so two edits of the
    // same kind stay two actions and undo last-first.
    class SimpleAction : public juce::UndoableAction
    {
    public:
        SimpleAction (Function perform, Function undo) : performFunction (std::move (perform)), undoFunction (std::move (undo)) {}

        bool perform() override
        {
            performFunction();
            return true;
        }

        bool undo() override
        {
            undoFunction();
            return true;
        }

        int getSizeInUnits() override { return 1; }

    private:
        Function performFunction;
        Function undoFunction;
    };

    using Action = std::unique_ptr<SimpleAction>;

    // Parameter steps apply "SpeedTree", "PitchTree" or "StretchTree" states inside a host
    // gesture (joining a drag's open one) and then run `post`, on undo and redo too.
    static Action makeSpeedAction (PluginProcessor&, const juce::ValueTree& before, const juce::ValueTree& after, Function post);
    static Action makePitchAction (PluginProcessor&, const juce::ValueTree& before, const juce::ValueTree& after, Function post);
    static Action makeStretchAction (PluginProcessor&, const juce::ValueTree& before, const juce::ValueTree& after, Function post);
    static Action makeSpindownAction (PluginProcessor&, const juce::ValueTree& newState);

    // Field steps store model fields; the old values are the processor's when the factory runs.
    static Action makeKeyAction (PluginProcessor&, const Model::Key&);
    static Action makeReverbAction (PluginProcessor&, const Model::Reverb&);
    static Action makePlaybackModeAction (PluginProcessor&, const Model::PlaybackMode&);
    static Action makeChopAction (PluginProcessor&, const Model::Chop&);
};
