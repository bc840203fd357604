#pragma once

#include "ads/AdComponent.h"
#include "infobar/Infobar.h"
#include "screens/RealtimeScreen.h"
#include "screens/SplashComponent.h"

class EditContext;

// The root of the editor's view tree. It lays its children out once in the logical 742 x 446
// window and scales the whole tree with a transform of its own, so no child sees the scale.
// While the plug-in starts up, or an ad is on display, the splash view covers the window in
// place of the main screen. It learns the scale and both conditions only by polling them into
// mirrors, and lays out from the mirrors alone.
//
// Each root view asks the ad service for one ad when it is built; the banner's ready and closed
// events go into the processor's flag, where they outlive the window.
class PluginInterface : public juce::Component,
                        private juce::Timer
{
public:
    PluginInterface (EditContext&, AdServiceEndpoints adService);
    ~PluginInterface() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    RealtimeScreen& getRealtimeScreen() const noexcept { return *realtimeScreen; }
    SplashComponent& getSplashComponent() const noexcept { return *splashComponent; }
    Infobar& getInfobar() const noexcept { return *infobar; }
    AdComponent& getAdComponent() const noexcept { return *adComponent; }

private:
    void timerCallback() override;
    void showAd (bool isShowing);

    EditContext& edit;
    std::unique_ptr<RealtimeScreen> realtimeScreen;
    std::unique_ptr<Infobar> infobar;
    std::unique_ptr<AdComponent> adComponent;
    std::unique_ptr<SplashComponent> splashComponent;
    float shownScale = 1.0f;
    bool shownStartupPending = true;
    bool shownAdShowing = false;
    bool isInitialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInterface)
};
