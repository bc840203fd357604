#include "services/AsyncWebFetcher.h"

#include <juce_events/juce_events.h>

AsyncWebFetcher::AsyncWebFetcher (const juce::URL& urlToFetch,
                                  const WebRequestParameters& parametersToSend,
                                  ResponseHandler handler,
                                  const juce::String& methodWord,
                                  const WebRequestLimits& requestLimits)
    : juce::Thread ("Background Web Fetcher Thread"),
      url (urlToFetch),
      parameters (parametersToSend),
      onResponse (std::move (handler)),
      method (methodWord),
      limits (requestLimits)
{
}

AsyncWebFetcher::~AsyncWebFetcher()
{
    // In this order: once the exit flag is set the worker opens no new stream, and the
    // cancel reaches any stream it has already opened.
    signalThreadShouldExit();
    request.cancel();
    stopThread (-1);
}

void AsyncWebFetcher::run()
{
    const auto body = request.fetchUrl (url, parameters, method, {}, limits);

    // The posted call owns copies of the handler and the body, so it touches nothing of
    // this fetcher, which may be gone by the time it runs.
    if (! threadShouldExit() && onResponse)
        juce::MessageManager::callAsync ([handler = onResponse, body] { handler (body); });
}
