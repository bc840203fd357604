#pragma once

#include "editor/RealtimeScreen.h"
#include "editor/SplashComponent.h"
#include "infobar/Infobar.h"

class PluginProcessorEditor;

// The root of the editor's view tree. It lays its children out once in the logical 742 x 446
// window and scales the whole tree with a transform of its own, so no child sees the scale.
// While the plug-in starts up, or an ad is on display, the splash view covers the window in
// place of the main screen. It learns the scale and both conditions only by polling them into
// mirrors, and lays out from the mirrors alone.
class PluginInterface : public juce::Component,
                        private juce::Timer
{
public:
    explicit PluginInterface (PluginProcessorEditor&);
    ~PluginInterface() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    RealtimeScreen& getRealtimeScreen() const noexcept { return *realtimeScreen; }
    SplashComponent& getSplashComponent() const noexcept { return *splashComponent; }
    Infobar& getInfobar() const noexcept { return *infobar; }

private:
    void timerCallback() override;

    PluginProcessorEditor& editor;
    std::unique_ptr<RealtimeScreen> realtimeScreen;
    std::unique_ptr<Infobar> infobar;
    std::unique_ptr<SplashComponent> splashComponent;
    float shownScale = 1.0f;
    bool shownStartupPending = true;
    bool shownAdShowing = false;
    bool isInitialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInterface)
};
