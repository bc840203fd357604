#pragma once

#include "ads/AdReply.h"
#include "ads/AdServiceEndpoints.h"
#include "ads/AsyncImageFetcher.h"
#include "services/AsyncWebFetcher.h"
#include "services/SettingsManager.h"
#include "services/WebWorkerReaper.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Fetches one advertisement and its picture for the banner and reports when the user has
// viewed it. Everything here runs on the message thread; the network work runs on one-shot
// workers whose results come back as messages, and a manager that is gone ignores them.
//
// No worker is ever waited for here: a worker that is done with, replaced or left running
// when the manager goes is handed to the shared WebWorkerReaper.
//
// A component only so that its reply handlers can hold a safe pointer to it; nothing shows it.
class AdManager : public juce::Component
{
public:
    explicit AdManager (AdServiceEndpoints endpoints = AdServiceEndpoints::production());
    ~AdManager() override;

    // Sends the ad request, unless one is already under way or the instance identifier or
    // the product identifier is missing. An accepted reply fills the record, then the picture
    // is fetched (when the reply names one) and onAdReady is called, with or without it.
    void fetchAdvertisement();

    // Tells the service the ad was viewed; nothing without an ad identifier or an instance
    // identifier. The reply is ignored.
    void registerAdView();

    // True while a request of this manager is under way or its result has not been handled.
    bool hasPendingWork() const noexcept;

    // Called once the picture request of an accepted ad has finished, successfully or not.
    std::function<void()> onAdReady;

    // The ad and its picture (null when there is none); empty until a reply is accepted.
    AdRecord record;
    juce::Image adImage;

private:
    void handleAdvertisementResponse (const juce::String& body);
    void fetchImageFromUrl();
    void handleFetchedImage (const juce::Image& picture);
    void handleAdViewResponse (const juce::String& body);

    juce::String instanceId() const;
    void retire (std::unique_ptr<juce::Thread> worker);

    SettingsManager settingsManager;
    const AdServiceEndpoints endpoints;
    juce::SharedResourcePointer<WebWorkerReaper> reaper;

    std::unique_ptr<AsyncWebFetcher> adFetcher;
    std::unique_ptr<AsyncImageFetcher> imageFetcher;
    std::unique_ptr<AsyncWebFetcher> adViewFetcher;

    std::function<void (juce::String)> onAdvertisementFetched;
    std::function<void (juce::Image)> onImageFetched;
    std::function<void (juce::String)> onAdViewRegistered;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdManager)
};
