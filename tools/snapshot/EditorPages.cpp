// Pages "splash", "main", "chop" and "stretch": the whole editor window while the plug-in starts
// up and after, in each playback mode, at 1x and at the 1.5x editor scale.
#include "SnapshotPages.h"
#include "support/TestAccess.h"

#include "EditorPicture.h"

namespace
{
bool writeEditorPage (const juce::File& folder, const juce::String& page, bool startupDone, int playbackMode = PlaybackMode::simple)
{
    const auto inMode = [playbackMode] (PluginProcessor& processor) { TestAccess::sharedState (processor).playbackMode.store (playbackMode); };
    for (const auto& [scale, suffix] : { std::pair { 1.0f, "@1x.png" }, std::pair { 1.5f, "@1.5x.png" } })
        if (! snapshot::writeImage (snapshot::paintEditorWindow (scale, startupDone, inMode), folder.getChildFile ("editor-" + page + suffix)))
            return false;
    return true;
}

const snapshot::PageRegistration splashPage { "splash", [] (const juce::File& folder) { return writeEditorPage (folder, "splash", false); } };
const snapshot::PageRegistration mainPage { "main", [] (const juce::File& folder) { return writeEditorPage (folder, "main", true); } };
const snapshot::PageRegistration chopPage { "chop", [] (const juce::File& folder) { return writeEditorPage (folder, "chop", true, PlaybackMode::chop); } };
const snapshot::PageRegistration stretchPage { "stretch", [] (const juce::File& folder) {
    return writeEditorPage (folder, "stretch", true, PlaybackMode::stretch);
} };
} // namespace
