#pragma once

#include "editor/PluginProcessorEditor.h"
#include "support/TestAccess.h"
#include "services/HiddenText.h"

namespace snapshot
{
// The editor window of a fresh processor opened at `scale` (saved first, as the settings menu
// would), painted without a window once its timers have run: the splash while the plug-in
// starts up, else the main screen. Uses the settings of the current per-user folders, without
// an instance identifier, so the window asks for no ad.
// `setUp`, when given, puts the processor into the state to be pictured before the editor opens.
inline juce::Image paintEditorWindow (float scale, bool startupDone, const std::function<void (PluginProcessor&)>& setUp = {})
{
    SettingsManager().setValue (HiddenText::scaleKey(), juce::String (scale));
    SettingsManager().setValue (HiddenText::instanceIdKey(), {});
    PluginProcessor processor;
    if (startupDone)
        TestAccess::sharedState (processor).isStartupPending.store (false);
    if (setUp)
        setUp (processor);
    PluginProcessorEditor editor (processor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}
} // namespace snapshot
