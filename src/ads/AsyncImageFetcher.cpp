/*
 * One picture is downloaded and decoded on the worker's thread, then posted to the message thread.
 * A failure travels the same way as a null picture; only the exit flag keeps the handler from
 * being called.
 */
#include "ads/AsyncImageFetcher.h"

#include "ads/PictureFile.h"

#include <juce_events/juce_events.h>

AsyncImageFetcher::AsyncImageFetcher (const juce::URL& pictureUrl,
                                      ResponseHandler handler,
                                      const WebRequestLimits& requestLimits,
                                      juce::Rectangle<int> largestPicture)
    : juce::Thread ("Async Image Fetcher Thread"),
      url (pictureUrl),
      onResponse (std::move (handler)),
      limits (requestLimits),
      maxPictureSize (largestPicture)
{
}

AsyncImageFetcher::~AsyncImageFetcher()
{
    // The same order as every web worker: no new stream after the exit flag, and the cancel
    // reaches a stream already open.
    signalThreadShouldExit();
    request.cancel();
    // Waits without a time limit, since run() uses the members until it returns.
    stopThread (-1);
}

void AsyncImageFetcher::run()
{
    const auto picture = download();

    // The message carries its own copy of the handler and touches nothing of this worker.
    if (! threadShouldExit() && onResponse)
        juce::MessageManager::callAsync ([handler = onResponse, picture] { handler (picture); });
}

juce::Image AsyncImageFetcher::download()
{
    // Taken before the stream opens, so connecting uses up part of the time for the body.
    const auto deadline = limits.deadlineFromNow();
    auto* stream = request.openStream (url, false, {}, limits.connectionTimeoutMs);

    if (stream == nullptr || ! stream->connect (nullptr) || stream->isError() || stream->getStatusCode() != 200)
        return {};

    const auto body = CancellableWebRequest::readBody (*stream, limits.maxBodyBytes, deadline);

    if (! body.has_value() || threadShouldExit())
        return {};

    return decodePictureWithin (*body, maxPictureSize);
}
