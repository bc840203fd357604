#pragma once

#include "services/WebRequestParameters.h"

#include <atomic>
#include <chrono>
#include <optional>

// Bounds that keep a slow or hostile server from holding a worker or its memory.
struct WebRequestLimits
{
    // A body larger than this is a failure.
    std::size_t maxBodyBytes = 1 << 20;
    // For connecting, and for a transfer that stalls (less than 100 bytes a second for this long).
    int connectionTimeoutMs = 10000;
    // For the whole request: a body still incomplete this long after the request began is a
    // failure, however steadily a slow server trickles it.
    int totalTimeoutMs = 20000;

    // The moment by which a request starting now must have its body.
    std::chrono::steady_clock::time_point deadlineFromNow() const;
};

// The slot of a worker thread's one open web stream. The worker fills and reads it; any
// other thread may cancel it at any time, which ends a pending connect or read.
class CancellableWebRequest
{
public:
    CancellableWebRequest() = default;
    // Cancels and deletes the stream. The worker using the slot must have ended.
    ~CancellableWebRequest();

    // Must run on a juce::Thread. Sends the parameters in the request body when the method
    // equals HiddenText::postMethod, else in the address's query; the method word itself is
    // never sent. Returns the body of a 200 reply, or an empty text on any failure:
    // an address other than https, no connection, another status, a cancel, a body over the
    // limit or late, or the thread asked to exit. Redirects are not followed.
    juce::String fetchUrl (const juce::URL& url,
                           const WebRequestParameters& parameters,
                           const juce::String& method,
                           const juce::String& extraHeaders,
                           const WebRequestLimits& limits = {});

    // The status of the reply to the last fetchUrl; 0 while it has none (before the reply
    // arrives, or when it never does).
    int getStatusCode() const noexcept { return statusCode.load(); }

    void cancel();

    // For workers that read the reply themselves: puts a new, unconnected stream for the
    // address into the slot (deleting the previous one) and returns it, or null when the
    // address is not permitted or the calling thread has been asked to exit. The stream
    // stays owned by the slot; a later cancel reaches it.
    juce::WebInputStream* openStream (const juce::URL& address,
                                      bool parametersInBody,
                                      const juce::String& extraHeaders,
                                      int connectionTimeoutMs);

    // The rest of a connected stream's body, or nothing when it exceeds maxBytes, is not
    // complete by the deadline, the stream fails or the calling thread is asked to exit.
    static std::optional<juce::MemoryBlock> readBody (juce::WebInputStream& stream,
                                                      std::size_t maxBytes,
                                                      std::chrono::steady_clock::time_point deadline);

private:
    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<int> statusCode { 0 };

    JUCE_DECLARE_NON_COPYABLE (CancellableWebRequest)
};
