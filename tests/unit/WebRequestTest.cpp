/*
 * Runs real HTTP exchanges against a loopback server to check what a web request sends, which
 * replies it accepts and how it ends. The blocking CancellableWebRequest is driven through
 * fetchOnWorkerThread(), while AsyncWebFetcher runs on its own thread and posts its result to a
 * handler that fills a shared Delivery. The test thread is the message thread, so a delivery
 * arrives only while a test dispatches messages. Plain HTTP to the server works only while a
 * LoopbackHttpAllowance exists, which the fixture holds for each of its tests.
 */
#include "services/AsyncWebFetcher.h"
#include "services/HiddenText.h"
#include "services/WebAddressPolicy.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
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
    // The job writes to body and reads the arguments by reference, so the wait below has no time
    // limit: returning earlier would leave the thread with dangling references.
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
    // Captures the shared pointer by value, so the record stays alive for a handler that is still
    // queued after the test has dropped its fetcher.
    return [delivery] (const juce::String& body)
    {
        ++delivery->calls;
        delivery->body = body;
        delivery->onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    };
}

class WebRequestTest : public testing::Test
{
protected:
    const LoopbackHttpAllowance plainHttpToLoopback;
    // The repeated name and the unsorted order would expose a container that sorts its keys or
    // merges duplicates.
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
        LoopbackHttpServer server ({ LoopbackHttpServer::withStatus (200, "ok") });
        CancellableWebRequest request;

        EXPECT_EQ (fetchOnWorkerThread (request, server.url ("/form"), parameters, c.method, "X-Lowtide-Test: yes"), "ok");

        const auto received = server.requests();
        // An assertion rather than an expectation, since the lines below index the first request.
        // It also shows that nothing was sent twice.
        ASSERT_EQ (received.size(), 1u) << c.method;
        EXPECT_EQ (LoopbackHttpServer::requestLine (received[0]), c.expectedRequestLine) << c.method;
        EXPECT_EQ (LoopbackHttpServer::requestBody (received[0]), c.expectedBody) << c.method;
        EXPECT_NE (received[0].find ("\r\nX-Lowtide-Test: yes\r\n"), std::string::npos) << "extra headers are sent";
    }
}

TEST_F (WebRequestTest, OnlyAnOkReplyGivesItsBodyAndTheStatusIsKept)
{
    struct Case { int status; std::string body; juce::String expected; };
    // The status is kept for failures too, but their body is replaced by an empty one. A leading
    // byte order mark is removed, so five bytes become "hi". In that literal the escape ends
    // before the h because h is not a hexadecimal digit.
    const Case cases[] = { { 200, "hello", "hello" },
                           { 200, "", "" },
                           // The framework's reader runs past a body that is only a byte order mark.
                           { 200, "\xef\xbb\xbf", "" },
                           { 200, "\xef\xbb\xbfhi", "hi" },
                           { 404, "missing", "" },
                           { 500, "broken", "" } };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ({ LoopbackHttpServer::withStatus (c.status, c.body) });
        CancellableWebRequest request;

        EXPECT_EQ (fetchOnWorkerThread (request, server.url ("/status"), {}, {}), c.expected) << c.status;
        EXPECT_EQ (request.getStatusCode(), c.status);
    }
}

TEST_F (WebRequestTest, ARequestFromAThreadThatIsNoWorkerGivesNothing)
{
    LoopbackHttpServer server ({ LoopbackHttpServer::withStatus (200, "hello") });
    CancellableWebRequest request;

    // Called straight from the test's thread, which is not a juce::Thread. The status still
    // becomes 200, so the empty body comes from the reading step and not from a failed connection.
    EXPECT_EQ (request.fetchUrl (server.url ("/plain"), {}, {}, {}), "");
    EXPECT_EQ (request.getStatusCode(), 200) << "it did connect";
}

TEST_F (WebRequestTest, BodiesLargerThanTheCallersLimitAreRefused)
{
    const std::string body (20000, 'x'); // several reads of the 8 KiB scratch buffer
    struct Case { std::size_t limit; juce::String expected; };
    // The limit is inclusive: 20000 bytes pass a limit of 20000, while 19999 refuses the whole
    // body instead of returning a shortened one.
    const Case cases[] = { { body.size() - 1, "" }, { body.size(), juce::String (body) } };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ({ LoopbackHttpServer::withStatus (200, body) });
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
        LoopbackHttpServer server ({ LoopbackHttpServer::withStatus (c.status, "served") });
        auto delivery = std::make_shared<Delivery>();
        auto fetcher = std::make_unique<AsyncWebFetcher> (server.url ("/ad"), parameters, recordInto (delivery), juce::String());
        EXPECT_EQ (fetcher->getThreadName(), "Background Web Fetcher Thread");

        fetcher->startThread();
        // The handler runs inside this dispatch loop, on the same thread as the check of calls, so
        // the plain counter needs no lock. A 404 also ends in a delivery, with an empty body.
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return delivery->calls > 0; })) << c.status;
        fetcher.reset(); // its worker has ended: whatever it delivers is posted by now
        ASSERT_TRUE (dispatchPostedMessages()) << c.status;

        EXPECT_EQ (delivery->calls, 1);
        EXPECT_EQ (delivery->body, c.expected);
        EXPECT_TRUE (delivery->onMessageThread);
    }
}

TEST_F (WebRequestTest, DestroyingAFetcherCancelsAStalledRequestAndItsHandler)
{
    LoopbackHttpServer server ({ LoopbackHttpServer::inMode (LoopbackHttpServer::Mode::stall) });
    auto delivery = std::make_shared<Delivery>();

    // With its own time-out far beyond the server's, only the cancel can end this request
    // before the server gives up on its own.
    WebRequestLimits patient;
    patient.connectionTimeoutMs = 120000;
    auto fetcher = std::make_unique<AsyncWebFetcher> (server.url ("/stall"), parameters, recordInto (delivery), juce::String(), patient);
    fetcher->startThread();
    // The request must have reached the server before the fetcher goes; otherwise the test could
    // cancel a thread that had not connected yet and prove nothing about a stalled transfer.
    ASSERT_TRUE (server.waitForRequests (1));

    fetcher.reset();
    // Asked before releaseStall(), so that the answer concerns the fetcher's destruction alone.
    EXPECT_FALSE (server.stallEndedByItself()) << "the fetcher waited for the server instead of cancelling";

    server.releaseStall();
    ASSERT_TRUE (dispatchPostedMessages()); // the worker has ended: a delivery would be posted by now
    EXPECT_EQ (delivery->calls, 0);
}

TEST_F (WebRequestTest, ARefusedConnectionFailsAtOnceWithAnEmptyBody)
{
    int closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The probe closes at the end of this block,
        // which leaves a port number that nobody listens on.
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
        // Lives until the end of the loop body, so the first check of the next case runs without
        // it again.
        const LoopbackHttpAllowance allowance;
        EXPECT_EQ (isPermittedWebAddress (juce::URL (c.address)), c.permittedWithLoopbackAllowance) << c.address;
    }
}

TEST (WebAddressPolicy, PlainHttpIsNeverRequestedWithoutTheAllowance)
{
    LoopbackHttpServer server ({ LoopbackHttpServer::withStatus (200, "should not be fetched") });
    // This test does not use the fixture, so no allowance is in force. The empty request list
    // shows that the address was refused before anything was sent.
    CancellableWebRequest request;

    EXPECT_EQ (fetchOnWorkerThread (request, server.url ("/plain"), {}, {}), "");
    EXPECT_TRUE (server.requests().empty());
}
} // namespace

namespace
{
TEST_F (WebRequestTest, ABodyNotCompleteByTheTotalDeadlineFailsThoughItNeverStalls)
{
    // 200 bytes every half second is twice the transfer's stall limit, so only the total
    // deadline can end it before the server has sent everything.
    auto trickled = LoopbackHttpServer::inMode (LoopbackHttpServer::Mode::trickle, std::string (60000, 'x'));
    LoopbackHttpServer server ({ trickled });
    CancellableWebRequest request;
    WebRequestLimits limits;
    // At 400 bytes a second the 60000 bytes would take 150 seconds. After 2 seconds roughly 800
    // have arrived, and they are discarded rather than returned as a partial body.
    limits.totalTimeoutMs = 2000;

    EXPECT_EQ (fetchOnWorkerThread (request, server.url ("/slow"), {}, {}, {}, limits), "");
}
} // namespace
