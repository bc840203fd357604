#include "services/AsyncWebFetcher.h"
#include "services/HiddenText.h"
#include "services/WebAddressPolicy.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// A minimal HTTP server on 127.0.0.1 that answers one connection per planned reply, in order,
// and then stops. It also stops by itself when no client comes for a while, so a test that
// goes wrong cannot leave it running.
class LoopbackHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        bool stall = false; // read the request, then answer nothing until released
    };

    explicit LoopbackHttpServer (std::vector<Reply> repliesInOrder)
        : replies (std::move (repliesInOrder))
    {
        if (! listener.createListener (0, "127.0.0.1"))
            throw std::runtime_error ("cannot listen on 127.0.0.1");

        worker = std::thread ([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        stopRequested = true;
        releaseStall();
        worker.join();
    }

    juce::URL url (const juce::String& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path);
    }

    std::vector<std::string> requests() const
    {
        const std::scoped_lock guard (mutex);
        return received;
    }

    bool waitForRequests (std::size_t count)
    {
        std::unique_lock guard (mutex);
        return changed.wait_for (guard, std::chrono::seconds (10), [&] { return received.size() >= count; });
    }

    void releaseStall()
    {
        const std::scoped_lock guard (mutex);
        stallReleased = true;
        changed.notify_all();
    }

    bool stallEndedByItself() const
    {
        const std::scoped_lock guard (mutex);
        return stallTimedOut;
    }

    static constexpr auto stallLimit = std::chrono::seconds (20);

private:
    void serve()
    {
        for (const auto& reply : replies)
        {
            const auto client = acceptWithin (std::chrono::seconds (15));
            if (client == nullptr)
                return;

            const auto request = readRequest (*client);
            {
                const std::scoped_lock guard (mutex);
                received.push_back (request);
                changed.notify_all();
            }

            if (reply.stall)
                holdUntilReleased();
            else
                answer (*client, reply);
        }
    }

    std::unique_ptr<juce::StreamingSocket> acceptWithin (std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;

        while (! stopRequested && std::chrono::steady_clock::now() < deadline)
            if (listener.waitUntilReady (true, 50) == 1)
                return std::unique_ptr<juce::StreamingSocket> (listener.waitForNextConnection());

        return nullptr;
    }

    std::string readRequest (juce::StreamingSocket& client)
    {
        std::string request;
        std::size_t expectedSize = std::string::npos;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        while (request.size() < expectedSize && std::chrono::steady_clock::now() < deadline)
        {
            if (client.waitUntilReady (true, 50) != 1)
                continue;

            char buffer[4096];
            const int bytesRead = client.read (buffer, sizeof (buffer), false);
            if (bytesRead <= 0)
                break;

            request.append (buffer, static_cast<std::size_t> (bytesRead));

            const auto headEnd = request.find ("\r\n\r\n");
            if (headEnd != std::string::npos)
                expectedSize = headEnd + 4 + contentLength (request.substr (0, headEnd));
        }

        return request;
    }

    static std::size_t contentLength (const std::string& head)
    {
        const auto lines = juce::StringArray::fromLines (juce::String (head));
        for (const auto& line : lines)
            if (line.startsWithIgnoreCase ("content-length:"))
                return static_cast<std::size_t> (line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue());
        return 0;
    }

    void holdUntilReleased()
    {
        std::unique_lock guard (mutex);
        stallTimedOut = ! changed.wait_for (guard, stallLimit, [this] { return stallReleased; });
    }

    static void answer (juce::StreamingSocket& client, const Reply& reply)
    {
        const auto response = "HTTP/1.1 " + std::to_string (reply.status) + " Test\r\n"
                              "Content-Type: text/plain\r\n"
                              "Content-Length: " + std::to_string (reply.body.size()) + "\r\n"
                              "Connection: close\r\n\r\n" + reply.body;

        for (std::size_t sent = 0; sent < response.size();)
        {
            const int written = client.write (response.data() + sent, static_cast<int> (response.size() - sent));
            if (written <= 0)
                return;
            sent += static_cast<std::size_t> (written);
        }
    }

    const std::vector<Reply> replies;
    juce::StreamingSocket listener;
    std::atomic<bool> stopRequested { false };
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> received;
    bool stallReleased = false;
    bool stallTimedOut = false;
    std::thread worker;
};

std::string requestLine (const std::string& request)   { return request.substr (0, request.find ("\r\n")); }
std::string requestBody (const std::string& request)   { return request.substr (request.find ("\r\n\r\n") + 4); }

class JobThread : public juce::Thread
{
public:
    explicit JobThread (std::function<void()> jobToRun) : juce::Thread ("web request test job"), job (std::move (jobToRun)) {}
    void run() override { job(); }

private:
    std::function<void()> job;
};

juce::String fetchOnWorkerThread (CancellableWebRequest& request, const juce::URL& url, const WebRequestParameters& parameters,
                                  const juce::String& method, const juce::String& extraHeaders = {}, const WebRequestLimits& limits = {})
{
    juce::String body;
    JobThread worker ([&] { body = request.fetchUrl (url, parameters, method, extraHeaders, limits); });
    worker.startThread();
    worker.waitForThreadToExit (-1);
    return body;
}

// What reached a fetcher's handler. Shared with the handler, which may outlive the fetcher.
struct Delivery
{
    int calls = 0;
    juce::String body;
    bool onMessageThread = false;
};

AsyncWebFetcher::ResponseHandler recordInto (const std::shared_ptr<Delivery>& delivery)
{
    return [delivery] (const juce::String& body)
    {
        ++delivery->calls;
        delivery->body = body;
        delivery->onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    };
}

// Runs the message loop (this test thread is the message thread) until the condition holds
// or a generous limit passes.
template <typename Condition>
bool dispatchMessagesUntil (Condition condition, int limitMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);
    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

class WebRequestTest : public testing::Test
{
protected:
    const LoopbackHttpAllowance plainHttpToLoopback;
    const WebRequestParameters parameters { { "b", "2" }, { "a", "1" }, { "b", "3" } };
};

TEST_F (WebRequestTest, ParametersTravelInOrderWithDuplicatesInTheQueryOrTheBody)
{
    struct Case { juce::String method; std::string expectedRequestLine; std::string expectedBody; };
    const Case cases[] = { { HiddenText::postMethod(), "POST /form HTTP/1.1", "b=2&a=1&b=3" },
                           { {}, "GET /form?b=2&a=1&b=3 HTTP/1.1", "" },
                           { "GET", "GET /form?b=2&a=1&b=3 HTTP/1.1", "" },
                           { "POST", "GET /form?b=2&a=1&b=3 HTTP/1.1", "" }, // only the exact hidden word means the body
                           { HiddenText::postMethod().toUpperCase(), "GET /form?b=2&a=1&b=3 HTTP/1.1", "" } };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ({ { 200, "ok" } });
        CancellableWebRequest request;

        EXPECT_EQ (fetchOnWorkerThread (request, server.url ("/form"), parameters, c.method, "X-Lowtide-Test: yes"), "ok");

        const auto received = server.requests();
        ASSERT_EQ (received.size(), 1u) << c.method;
        EXPECT_EQ (requestLine (received[0]), c.expectedRequestLine) << c.method;
        EXPECT_EQ (requestBody (received[0]), c.expectedBody) << c.method;
        EXPECT_NE (received[0].find ("\r\nX-Lowtide-Test: yes\r\n"), std::string::npos) << "extra headers are sent";
    }
}

TEST_F (WebRequestTest, OnlyAnOkReplyGivesItsBodyAndTheStatusIsKept)
{
    struct Case { int status; std::string body; juce::String expected; };
    const Case cases[] = { { 200, "hello", "hello" },
                           { 200, "", "" },
                           { 404, "missing", "" },
                           { 500, "broken", "" } };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ({ { c.status, c.body } });
        CancellableWebRequest request;

        EXPECT_EQ (fetchOnWorkerThread (request, server.url ("/status"), {}, {}), c.expected) << c.status;
        EXPECT_EQ (request.getStatusCode(), c.status);
    }
}

TEST_F (WebRequestTest, ARequestFromAThreadThatIsNoWorkerGivesNothing)
{
    LoopbackHttpServer server ({ { 200, "hello" } });
    CancellableWebRequest request;

    EXPECT_EQ (request.fetchUrl (server.url ("/plain"), {}, {}, {}), "");
    EXPECT_EQ (request.getStatusCode(), 200) << "it did connect";
}

TEST_F (WebRequestTest, BodiesLargerThanTheCallersLimitAreRefused)
{
    const std::string body (20000, 'x'); // several reads of the 8 KiB scratch buffer
    struct Case { std::size_t limit; juce::String expected; };
    const Case cases[] = { { body.size() - 1, "" }, { body.size(), juce::String (body) } };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ({ { 200, body } });
        CancellableWebRequest request;
        WebRequestLimits limits;
        limits.maxBodyBytes = c.limit;

        EXPECT_EQ (fetchOnWorkerThread (request, server.url ("/large"), {}, {}, {}, limits), c.expected) << c.limit;
    }
}

TEST_F (WebRequestTest, FetcherHandsTheBodyToItsHandlerOnTheMessageThreadOnce)
{
    struct Case { int status; juce::String expected; };
    const Case cases[] = { { 200, "served" }, { 404, "" } };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ({ { c.status, "served" } });
        auto delivery = std::make_shared<Delivery>();
        auto fetcher = std::make_unique<AsyncWebFetcher> (server.url ("/ad"), parameters, recordInto (delivery), juce::String());
        EXPECT_EQ (fetcher->getThreadName(), "Background Web Fetcher Thread");

        fetcher->startThread();
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return delivery->calls > 0; })) << c.status;
        fetcher.reset();
        dispatchMessagesUntil ([] { return false; }, 100);

        EXPECT_EQ (delivery->calls, 1);
        EXPECT_EQ (delivery->body, c.expected);
        EXPECT_TRUE (delivery->onMessageThread);
    }
}

TEST_F (WebRequestTest, DestroyingAFetcherCancelsAStalledRequestAndItsHandler)
{
    LoopbackHttpServer server ({ { 200, "never sent", true } });
    auto delivery = std::make_shared<Delivery>();

    // With its own time-out far beyond the server's, only the cancel can end this request
    // before the server gives up on its own.
    WebRequestLimits patient;
    patient.connectionTimeoutMs = 120000;
    auto fetcher = std::make_unique<AsyncWebFetcher> (server.url ("/stall"), parameters, recordInto (delivery), juce::String(), patient);
    fetcher->startThread();
    ASSERT_TRUE (server.waitForRequests (1));

    fetcher.reset();
    EXPECT_FALSE (server.stallEndedByItself()) << "the fetcher waited for the server instead of cancelling";

    server.releaseStall();
    dispatchMessagesUntil ([] { return false; }, 200);
    EXPECT_EQ (delivery->calls, 0);
}

TEST_F (WebRequestTest, ARefusedConnectionFailsAtOnceWithAnEmptyBody)
{
    int closedPort = 0;
    {
        juce::StreamingSocket probe;
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        closedPort = probe.getBoundPort();
    }

    auto delivery = std::make_shared<Delivery>();
    WebRequestLimits patient;
    patient.connectionTimeoutMs = 120000;
    AsyncWebFetcher fetcher (juce::URL ("http://127.0.0.1:" + juce::String (closedPort) + "/"), {}, recordInto (delivery), {}, patient);
    fetcher.startThread();

    // Far shorter than the time-out: only a refusal noticed at once can deliver in time.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return delivery->calls > 0; }));
    EXPECT_EQ (delivery->body, "");
}

TEST (WebAddressPolicy, OnlyHttpsUnlessTestsAllowPlainLoopback)
{
    struct Case { const char* address; bool permitted; bool permittedWithLoopbackAllowance; };
    const Case cases[] = { { "https://quennel-audio.example/lowtide", true, true },
                           { "http://quennel-audio.example/lowtide", false, false },
                           { "ftp://quennel-audio.example/file", false, false },
                           { "http://127.0.0.1:8080/x", false, true },
                           { "http://localhost:8080/x", false, false },
                           { "https://", false, false } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isPermittedWebAddress (juce::URL (c.address)), c.permitted) << c.address;
        const LoopbackHttpAllowance allowance;
        EXPECT_EQ (isPermittedWebAddress (juce::URL (c.address)), c.permittedWithLoopbackAllowance) << c.address;
    }
}

TEST (WebAddressPolicy, PlainHttpIsNeverRequestedWithoutTheAllowance)
{
    LoopbackHttpServer server ({ { 200, "should not be fetched" } });
    CancellableWebRequest request;

    EXPECT_EQ (fetchOnWorkerThread (request, server.url ("/plain"), {}, {}), "");
    EXPECT_TRUE (server.requests().empty());
}
} // namespace
