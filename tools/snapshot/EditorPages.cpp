// Pages "splash" and "main": the whole editor window while the plug-in starts up and after,
// at 1x and at the 1.5x editor scale.
#include "SnapshotPages.h"

#include "editor/PluginProcessorEditor.h"
#include "services/HiddenText.h"

namespace
{
// Opens an editor on a fresh processor at the saved scale and writes what it shows once its
// timers have run.
bool writeEditorPicture (const juce::File& file, float scale, bool startupDone)
{
    SettingsManager().setValue (HiddenText::scaleKey(), juce::String (scale));
    PluginProcessor processor;
    if (startupDone)
        processor.isStartupPending.store (false);
    PluginProcessorEditor editor (processor);
    snapshot::runTimers (100);
    return snapshot::writeSnapshot (editor, 1.0f, file);
}

bool writeEditorPage (const juce::File& folder, const juce::String& page, bool startupDone)
{
    return writeEditorPicture (folder.getChildFile ("editor-" + page + "@1x.png"), 1.0f, startupDone)
        && writeEditorPicture (folder.getChildFile ("editor-" + page + "@1.5x.png"), 1.5f, startupDone);
}

const snapshot::PageRegistration splashPage { "splash", [] (const juce::File& folder) { return writeEditorPage (folder, "splash", false); } };
const snapshot::PageRegistration mainPage { "main", [] (const juce::File& folder) { return writeEditorPage (folder, "main", true); } };
} // namespace
