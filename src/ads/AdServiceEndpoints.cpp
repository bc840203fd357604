/*
 * Gathers what the ad client's three requests need, decoding the hidden addresses and names anew
 * on each call of production().
 */
#include "ads/AdServiceEndpoints.h"

#include "HiddenTextStore.h"
#include "services/HiddenText.h"

namespace
{
// The three requests differ only in body size, 65536, 2097152 and 4096 bytes; all share 10 seconds
// to connect and 20 in total.
WebRequestLimits limitedTo (std::size_t maxBodyBytes)
{
    WebRequestLimits limits;
    limits.maxBodyBytes = maxBodyBytes;
    limits.connectionTimeoutMs = 10000;
    limits.totalTimeoutMs = 20000;
    return limits;
}
} // namespace

AdServiceEndpoints AdServiceEndpoints::production()
{
    AdServiceEndpoints endpoints;
    endpoints.adRequestAddress = juce::URL (HiddenText::decode (HiddenTextStore::adServiceAddress));
    endpoints.productIdParameter = HiddenText::decode (HiddenTextStore::adProductIdParameter);
    endpoints.adRequestMethod = HiddenText::decode (HiddenTextStore::adRequestMethod);
    // No method is set for the view report, because AdManager passes HiddenText::postMethod()
    // itself.
    endpoints.viewReportAddress = juce::URL (HiddenText::decode (HiddenTextStore::adViewReportAddress));
    endpoints.adIdParameter = HiddenText::decode (HiddenTextStore::adIdParameter);
    endpoints.adReplyLimits = limitedTo (maxAdReplyBytes);
    endpoints.pictureLimits = limitedTo (maxPictureBytes);
    endpoints.viewReportLimits = limitedTo (maxViewReportReplyBytes);
    return endpoints;
}
