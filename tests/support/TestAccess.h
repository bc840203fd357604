#pragma once

#include "editor/PluginProcessorEditor.h"
#include "engine/RealtimeManager.h"

// The tests' one door into what the processor and the editor keep to themselves: the shared
// fields a test sets up a scene with, the engine a test drives directly, and the editor's undo
// history, preset store, scale store and drag-start trees. Production code never includes it.
struct TestAccess
{
    static SharedStateBlock& sharedState (PluginProcessor& processor) noexcept { return processor.shared; }
    static RealtimeManager& engine (PluginProcessor& processor) noexcept { return *processor.realtimeManager; }
    static int lastReportedLatency (const PluginProcessor& processor) noexcept { return processor.latencyReporter.lastReported(); }

    static juce::UndoManager& undoManager (PluginProcessorEditor& editor) noexcept { return editor.undoManager; }
    static PresetManager& presetManager (PluginProcessorEditor& editor) noexcept { return *editor.presetManager; }
    static ScalingManager& scalingManager (PluginProcessorEditor& editor) noexcept { return editor.scalingManager; }
    static juce::ValueTree& dragStartTree (PluginProcessorEditor& editor, HostParameter which) noexcept
    {
        return editor.dragStartTrees[parameterInfo (which).index()];
    }
};
