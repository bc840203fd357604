#include "services/CancellableWebRequest.h"

#include "services/HiddenText.h"
#include "services/ReplyText.h"
#include "services/WebAddressPolicy.h"

namespace
{
bool callerIsRunningThreadNotAskedToExit()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->isThreadRunning() && ! thread->threadShouldExit();
}
} // namespace

CancellableWebRequest::~CancellableWebRequest()
{
    cancel();
    stream.reset();
}

void CancellableWebRequest::cancel()
{
    const juce::ScopedLock guard (lock);

    if (stream != nullptr)
        stream->cancel();
}

juce::WebInputStream* CancellableWebRequest::openStream (const juce::URL& address,
                                                         bool parametersInBody,
                                                         const juce::String& extraHeaders,
                                                         int connectionTimeoutMs)
{
    if (! isPermittedWebAddress (address))
        return nullptr;

    // Checking the exit request and installing the stream under one lock means a cancel that
    // follows an exit request always finds the stream it has to stop.
    const juce::ScopedLock guard (lock);

    if (juce::Thread::currentThreadShouldExit())
        return nullptr;

    auto fresh = std::make_unique<juce::WebInputStream> (address, parametersInBody);
    fresh->withConnectionTimeout (connectionTimeoutMs);
    fresh->withNumRedirectsToFollow (0); // a redirect could lead off https

    if (extraHeaders.isNotEmpty())
        fresh->withExtraHeaders (extraHeaders);

    stream = std::move (fresh);
    return stream.get();
}

std::chrono::steady_clock::time_point WebRequestLimits::deadlineFromNow() const
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds (totalTimeoutMs);
}

std::optional<juce::MemoryBlock> CancellableWebRequest::readBody (juce::WebInputStream& source,
                                                                  std::size_t maxBytes,
                                                                  std::chrono::steady_clock::time_point deadline)
{
    juce::MemoryOutputStream body;

    // A read returns only once its buffer is full or the body has ended, so the step is kept
    // small: even a server trickling just above the stall limit (100 bytes a second) fills it
    // within a few seconds, and the deadline is checked between steps.
    std::array<char, 256> scratch;

    while (! source.isExhausted() && ! source.isError() && ! juce::Thread::currentThreadShouldExit())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;

        const int bytesRead = source.read (scratch.data(), static_cast<int> (scratch.size()));

        if (bytesRead < 1)
            break;

        if (body.getDataSize() + static_cast<std::size_t> (bytesRead) > maxBytes)
            return std::nullopt;

        body.write (scratch.data(), static_cast<std::size_t> (bytesRead));
    }

    if (juce::Thread::currentThreadShouldExit() || source.isError())
        return std::nullopt;

    return body.getMemoryBlock();
}

juce::String CancellableWebRequest::fetchUrl (const juce::URL& url,
                                              const WebRequestParameters& parameters,
                                              const juce::String& method,
                                              const juce::String& extraHeaders,
                                              const WebRequestLimits& limits)
{
    statusCode = 0;
    const auto deadline = limits.deadlineFromNow();

    const auto parametersInBody = method == HiddenText::postMethod();
    auto* opened = openStream (withParameters (url, parameters), parametersInBody, extraHeaders, limits.connectionTimeoutMs);

    if (opened == nullptr || ! opened->connect (nullptr))
        return {};

    statusCode = opened->getStatusCode();

    if (! callerIsRunningThreadNotAskedToExit() || opened->isError() || statusCode != 200)
        return {};

    const auto body = readBody (*opened, limits.maxBodyBytes, deadline);

    if (! body.has_value())
        return {};

    return replyText (*body);
}
