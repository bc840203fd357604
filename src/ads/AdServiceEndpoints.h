#pragma once

#include "services/CancellableWebRequest.h"

// Where the ad client sends its requests, how it sends them, and the bounds it puts on each
// reply. Tests replace the production value with loopback addresses and shorter limits.
struct AdServiceEndpoints
{
    juce::URL adRequestAddress;
    juce::String productIdParameter;
    juce::String adRequestMethod;
    juce::URL viewReportAddress;
    juce::String adIdParameter;

    WebRequestLimits adReplyLimits;
    WebRequestLimits pictureLimits;
    WebRequestLimits viewReportLimits;

    // The ad service the plug-in ships with; its addresses and names are hidden texts.
    static AdServiceEndpoints production();

    // The limits that production uses; the ad reply needs only a few hundred bytes, the picture
    // fits the card at twice its size.
    static constexpr std::size_t maxAdReplyBytes = 64 * 1024;
    static constexpr std::size_t maxPictureBytes = 2 * 1024 * 1024;
    static constexpr std::size_t maxViewReportReplyBytes = 4 * 1024;
};
