#pragma once

#include "services/CancellableWebRequest.h"

#include <functional>

// A one-shot worker that performs one web request and hands the body to a handler on the
// message thread. The owner starts it and stops it by deleting it; a new request takes a
// new fetcher.
//
// The handler runs at most once, with the body or an empty text on failure, and not at all
// when the fetcher was deleted before the request finished. It may run after the fetcher is
// gone, so it must check that whatever it touches still exists.
class AsyncWebFetcher : public juce::Thread
{
public:
    using ResponseHandler = std::function<void (const juce::String&)>;

    AsyncWebFetcher (const juce::URL& url,
                     const WebRequestParameters& parameters,
                     ResponseHandler onResponse,
                     const juce::String& method,
                     const WebRequestLimits& limits = {});

    // Asks the thread to exit, cancels the request so a pending connect or read ends, and
    // waits for the thread.
    ~AsyncWebFetcher() override;

    void run() override;

private:
    CancellableWebRequest request;
    juce::URL url;
    WebRequestParameters parameters;
    ResponseHandler onResponse;
    juce::String method;
    WebRequestLimits limits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncWebFetcher)
};
