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

    // A parameter step applies the parameter's leaf trees inside a host gesture (joining a
    // drag's open one) and then runs `post` when there is one, on undo and redo too.
    static Action makeParameterAction (PluginProcessor&, HostParameter, const juce::ValueTree& before, const juce::ValueTree& after, Function post);

    // Field steps store model fields; the old values are the processor's when the factory runs.
    static Action makeKeyAction (PluginProcessor&, const Model::Key&);
    static Action makeReverbAction (PluginProcessor&, const Model::Reverb&);
    static Action makePlaybackModeAction (PluginProcessor&, const Model::PlaybackMode&);
    static Action makeChopAction (PluginProcessor&, const Model::Chop&);
};
