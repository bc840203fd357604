/*
 * An advertisement arrives in two chained requests: the reply to the first fills the record, and
 * the record's picture address starts the second, whose result ends in onAdReady. The view report
 * stands apart, but it needs the identifier that an accepted reply left in the record. Each worker
 * pointer doubles as a busy mark, set when a request starts and emptied by the handler of its
 * result.
 */
#include "ads/AdManager.h"

#include "services/HiddenText.h"

namespace
{
// Twice the banner's card on each side: larger pictures would not fit it anyway.
const juce::Rectangle<int> largestAdPicture { 1044, 886 };

// A handler that, as long as the manager exists, hands its result to one of the manager's
// steps in a later message.
template <typename Result, typename Step>
std::function<void (Result)> postingTo (AdManager& manager, Step step)
{
    // The safe pointer is made on the message thread and looked into only there, inside the posted
    // message, so the manager cannot be deleted between the check and the step.
    return [safeManager = juce::Component::SafePointer<AdManager> (&manager), step] (Result result)
    {
        juce::MessageManager::callAsync ([safeManager, step, result]
        {
            if (auto* target = safeManager.getComponent())
                step (*target, result);
        });
    };
}
} // namespace

AdManager::AdManager (AdServiceEndpoints serviceEndpoints)
    : endpoints (std::move (serviceEndpoints))
{
}

AdManager::~AdManager()
{
    // Left to the members' own destructors, a running picture worker would block the message
    // thread until its thread had ended.
    retire (std::move (adFetcher));
    retire (std::move (adViewFetcher));
    retire (std::move (imageFetcher));
}

bool AdManager::hasPendingWork() const noexcept
{
    return adFetcher != nullptr || imageFetcher != nullptr || adViewFetcher != nullptr;
}

juce::String AdManager::instanceId() const
{
    return settingsManager.getValue (HiddenText::instanceIdKey());
}

void AdManager::retire (std::unique_ptr<juce::Thread> worker)
{
    reaper->adopt (std::move (worker));
}

void AdManager::fetchAdvertisement()
{
    if (adFetcher != nullptr)
        return;

    try
    {
        const auto id = instanceId();
        const auto productId = HiddenText::productId();

        // adFetcher is still empty here, so a later call can try again.
        if (id.isEmpty() || productId.isEmpty())
            return;

        onAdvertisementFetched = postingTo<juce::String> (*this, [] (AdManager& m, const juce::String& body) { m.handleAdvertisementResponse (body); });

        const WebRequestParameters parameters { { endpoints.productIdParameter, productId },
                                                { HiddenText::instanceIdParameter(), id } };

        adFetcher = std::make_unique<AsyncWebFetcher> (endpoints.adRequestAddress, parameters, onAdvertisementFetched,
                                                       endpoints.adRequestMethod, endpoints.adReplyLimits);
        adFetcher->startThread();
    }
    catch (const std::exception&)
    {
        // The editor opens without an ad.
    }
}

void AdManager::handleAdvertisementResponse (const juce::String& body)
{
    // Retired before the reply is read, so that a rejected reply also clears the way for a new
    // request; the earlier record and picture then stay and onAdReady is not called.
    retire (std::move (adFetcher));

    const auto reply = readAdReply (body);

    if (! reply.has_value())
        return;

    record = *reply;
    fetchImageFromUrl();
}

void AdManager::fetchImageFromUrl()
{
    // adFetcher is already empty while a picture loads, so a second ad can get here with the first
    // picture still under way.
    retire (std::move (imageFetcher));

    // The reply's address was emptied when it may not be fetched; there is nothing to ask for.
    if (record.imageUrl.isEmpty())
    {
        // Takes the same path as a failed download, so onAdReady still runs, here before this
        // method returns.
        handleFetchedImage ({});
        return;
    }

    onImageFetched = postingTo<juce::Image> (*this, [] (AdManager& m, const juce::Image& picture) { m.handleFetchedImage (picture); });

    // A picture declared as 1044 x 886 is still decoded; one declared 1045 wide arrives as null.
    imageFetcher = std::make_unique<AsyncImageFetcher> (juce::URL (record.imageUrl), onImageFetched,
                                                        endpoints.pictureLimits, largestAdPicture);
    imageFetcher->startThread();
}

void AdManager::handleFetchedImage (const juce::Image& picture)
{
    retire (std::move (imageFetcher));
    adImage = picture;

    if (onAdReady)
        onAdReady();
}

void AdManager::registerAdView()
{
    try
    {
        const auto id = instanceId();

        if (id.isEmpty() || record.adPublicId.isEmpty())
            return;

        onAdViewRegistered = postingTo<juce::String> (*this, [] (AdManager& m, const juce::String& body) { m.handleAdViewResponse (body); });

        const WebRequestParameters parameters { { endpoints.adIdParameter, record.adPublicId },
                                                { HiddenText::instanceIdParameter(), id } };

        // Unlike fetchAdvertisement, a repeated call does not return early: the new report takes
        // the place of the one under way.
        retire (std::move (adViewFetcher));
        adViewFetcher = std::make_unique<AsyncWebFetcher> (endpoints.viewReportAddress, parameters, onAdViewRegistered,
                                                           HiddenText::postMethod(), endpoints.viewReportLimits);
        adViewFetcher->startThread();
    }
    catch (const std::exception&)
    {
        // Not reported; nothing is retried.
    }
}

void AdManager::handleAdViewResponse (const juce::String&)
{
    // Emptying the pointer is what lets hasPendingWork turn false after a report.
    retire (std::move (adViewFetcher));
}
