#include "screens/PluginInterface.h"

#include "editor/EditContext.h"
#include "editor/EditorSize.h"

PluginInterface::PluginInterface (EditContext& editContext, AdServiceEndpoints adService)
    : edit (editContext)
{
    // The flag lives in the processor and would outlive a window closed with an ad up; an ad
    // shows only while this window's banner holds one.
    edit.setAdShowing (false);

    // Children from back to front: the information bar goes below the banner, the banner below
    // the splash view, as they are built.
    infobar = std::make_unique<Infobar> (edit);
    infobar->setBounds (0, EditorSize::screenHeight, EditorSize::width, EditorSize::infobarHeight);
    addChildComponent (*infobar);

    adComponent = std::make_unique<AdComponent> (std::move (adService));
    adComponent->onAdClosed = [root = juce::Component::SafePointer<PluginInterface> (this)] {
        if (root != nullptr)
            root->showAd (false);
    };
    adComponent->onAdReady = [root = juce::Component::SafePointer<PluginInterface> (this)] {
        if (root != nullptr)
            root->showAd (true);
    };
    adComponent->setBounds (0, 0, EditorSize::width, EditorSize::height);
    addChildComponent (*adComponent);
    adComponent->adManager->fetchAdvertisement();

    splashComponent = std::make_unique<SplashComponent>();
    splashComponent->setBounds (0, 0, EditorSize::width, EditorSize::height);
    addChildComponent (*splashComponent);

    realtimeScreen = std::make_unique<RealtimeScreen> (edit);
    realtimeScreen->setBounds (0, 0, EditorSize::width, EditorSize::screenHeight);
    addChildComponent (*realtimeScreen);

    isInitialised = true;
    repaint();
    resized();
    startTimerHz (60);
}

PluginInterface::~PluginInterface()
{
    stopTimer();
}

// The banner appears or goes at the next tick, when the timer sees the flag change.
void PluginInterface::showAd (bool isShowing)
{
    edit.setAdShowing (isShowing);
    resized();
}

void PluginInterface::timerCallback()
{
    const auto& state = edit.state();
    bool changed = false;
    const auto mirror = [&changed] (auto& shown, auto value) {
        if (! (shown == value)) // a scale that is not a number always counts as a change
        {
            shown = value;
            changed = true;
        }
    };
    mirror (shownScale, edit.appliedScale());
    mirror (shownStartupPending, state.isStartupPending.load());
    mirror (shownAdShowing, edit.isAdShowing());

    if (changed && isInitialised)
    {
        repaint();
        resized();
    }
}

void PluginInterface::resized()
{
    if (! isInitialised)
        return;

    setTransform (juce::AffineTransform::scale (shownScale));

    const bool overlay = shownStartupPending || shownAdShowing;
    realtimeScreen->setVisible (! overlay);
    splashComponent->setVisible (overlay);
    infobar->setVisible (! overlay);
    splashComponent->toFront (false);

    adComponent->setVisible (shownAdShowing);
    if (shownAdShowing)
        splashComponent->toBehind (adComponent.get());
}
