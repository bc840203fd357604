#pragma once

#include "editor/PluginProcessorEditor.h"
#include "services/HiddenText.h"

namespace snapshot
{
// The editor window of a fresh processor opened at `scale` (saved first, as the settings menu
// would), painted without a window once its timers have run: the splash while the plug-in
// starts up, else the main screen in `playbackMode`. Uses the settings of the current per-user
// folders.
inline juce::Image paintEditorWindow (float scale, bool startupDone, int playbackMode = PlaybackMode::simple)
{
    SettingsManager().setValue (HiddenText::scaleKey(), juce::String (scale));
    PluginProcessor processor;
    if (startupDone)
        processor.isStartupPending.store (false);
    processor.playbackMode.store (playbackMode);
    PluginProcessorEditor editor (processor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}
} // namespace snapshot
