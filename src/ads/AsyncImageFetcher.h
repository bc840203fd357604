#pragma once

#include "services/CancellableWebRequest.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

// A one-shot worker that downloads one picture and decodes it, both on its own thread, and
// hands the picture (null on any failure) to a handler on the message thread. The owner starts
// it and stops it by deleting it (or handing it to a WebWorkerReaper).
//
// The handler runs at most once, and not at all when the worker was told to exit before it
// finished; it may run after the worker is gone. Only a 200 reply within the limits counts,
// and only a picture whose declared size lies within maxPictureSize is decoded.
class AsyncImageFetcher : public juce::Thread
{
public:
    using ResponseHandler = std::function<void (const juce::Image&)>;

    AsyncImageFetcher (const juce::URL& url,
                       ResponseHandler onResponse,
                       const WebRequestLimits& limits,
                       juce::Rectangle<int> maxPictureSize);

    // Asks the thread to exit, cancels the request so a pending connect or read ends, and
    // waits for the thread.
    ~AsyncImageFetcher() override;

    void run() override;

private:
    juce::Image download();

    CancellableWebRequest request;
    juce::URL url;
    ResponseHandler onResponse;
    WebRequestLimits limits;
    juce::Rectangle<int> maxPictureSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncImageFetcher)
};
