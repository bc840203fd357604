// Page "top-bar": the top bar of the main screen in three states, one above the other, at 1x
// and at the 1.5x editor scale: as a fresh instance opens; reverb on, halftime with the key heard
// between two semitones and a lag to catch up; a stretch spinning down in a host whose tempo
// differs from the original one.
#include "SnapshotPages.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "EditorPicture.h"

namespace
{
void reverbHalftimeAndLag (PluginProcessor& p)
{
    TestAccess::sharedState (p).UseReverb.store (true);
    TestAccess::sharedState (p).ReverbType.store (ReverbKind::parallel);
    TestAccess::sharedState (p).originalKey.store (9);
    *render::floatParameter (p, HostParameter::speed) = -12.0f;
    *render::floatParameter (p, HostParameter::pitch) = 0.4f;
    TestAccess::sharedState (p).isPlaying.store (true);
    TestAccess::sharedState (p).secondsBehindLive.store (3.0f);
}

void stretchSpinningDownInAHost (PluginProcessor& p)
{
    TestAccess::sharedState (p).playbackMode.store (PlaybackMode::stretch);
    TestAccess::sharedState (p).originalTempo.store (93.5f);
    *render::floatParameter (p, HostParameter::stretch) = 0.8f;
    *render::toggleParameter (p, HostParameter::spindown) = true;
    TestAccess::sharedState (p).hostTempo.store (128.0f);
    TestAccess::sharedState (p).hasHostTempo.store (true);
}

bool writeTopBarPage (const juce::File& folder)
{
    const std::function<void (PluginProcessor&)> states[] = { {}, reverbHalftimeAndLag, stretchSpinningDownInAHost };
    for (const auto& [scale, suffix] : { std::pair { 1.0f, "@1x.png" }, std::pair { 1.5f, "@1.5x.png" } })
    {
        const int width = juce::roundToInt (742 * scale);
        const int barHeight = juce::roundToInt (39 * scale);
        juce::Image page (juce::Image::ARGB, width, barHeight * (int) std::size (states), true);
        juce::Graphics g (page);
        int y = 0;
        for (const auto& setUp : states)
        {
            const auto window = snapshot::paintEditorWindow (scale, true, setUp);
            g.drawImage (window, 0, y, width, barHeight, 0, 0, width, barHeight);
            y += barHeight;
        }
        if (! snapshot::writeImage (page, folder.getChildFile (juce::String ("top-bar") + suffix)))
            return false;
    }
    return true;
}

const snapshot::PageRegistration topBarPage { "top-bar", writeTopBarPage };
} // namespace
