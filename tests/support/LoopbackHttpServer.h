#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 for tests. It answers one connection per planned reply, in
// order, each in the reply's mode, and then stops. It stops by itself when no client comes for
// a while and bounds every mode in time, so a test that goes wrong cannot leave it running.
//
// A reply's body and Location may name the server's own address as {server} (for instance
// "{server}/picture.png"), since the port is known only once the server listens.
class LoopbackHttpServer
{
public:
    enum class Mode
    {
        normal,        // the whole reply at once
        stall,         // read the request, then answer nothing until released
        trickle,       // headers at once, then trickleBytes of the body every trickleIntervalMs
        closeMidBody,  // headers announcing the whole body, half of it, then hang up
        endlessHeaders // a status line, then a header line every 10 ms without end
    };

    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        std::string location; // sent as a Location header when not empty
        Mode mode = Mode::normal;
        int trickleBytes = 200;
        int trickleIntervalMs = 500;
    };

    static Reply ok (std::string body, std::string contentType = "text/plain")
    {
        Reply reply;
        reply.body = std::move (body);
        reply.contentType = std::move (contentType);
        return reply;
    }

    static Reply withStatus (int status, std::string body = {})
    {
        Reply reply;
        reply.status = status;
        reply.body = std::move (body);
        return reply;
    }

    static Reply inMode (Mode mode, std::string body = {})
    {
        Reply reply;
        reply.mode = mode;
        reply.body = std::move (body);
        return reply;
    }

    explicit LoopbackHttpServer (std::vector<Reply> repliesInOrder)
        : replies (std::move (repliesInOrder))
    {
        // Clients hang up mid-reply on purpose; writing on then must fail, not end the tests.
        std::signal (SIGPIPE, SIG_IGN);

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
        return juce::URL (urlText (path));
    }

    juce::String urlText (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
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

    // Ends a stall, or a trickle or endless headers, at once.
    void releaseStall()
    {
        const std::scoped_lock guard (mutex);
        stallReleased = true;
        changed.notify_all();
    }

    // True when a stall or endless headers ran until the server's own limit.
    bool stallEndedByItself() const
    {
        const std::scoped_lock guard (mutex);
        return stallTimedOut;
    }

    // True once every connection the server took has been answered and closed.
    bool isIdle() const
    {
        const std::scoped_lock guard (mutex);
        return ! answering;
    }

    static constexpr auto stallLimit = std::chrono::seconds (20);

    static std::string requestLine (const std::string& request) { return request.substr (0, request.find ("\r\n")); }
    static std::string requestBody (const std::string& request) { return request.substr (request.find ("\r\n\r\n") + 4); }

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
                answering = true;
                changed.notify_all();
            }

            answer (*client, withOwnAddress (reply));

            const std::scoped_lock guard (mutex);
            answering = false;
        }
    }

    Reply withOwnAddress (Reply reply) const
    {
        const auto address = urlText ({}).toStdString();
        const auto expand = [&address] (std::string text)
        {
            for (auto at = text.find ("{server}"); at != std::string::npos; at = text.find ("{server}", at + address.size()))
                text.replace (at, 8, address);
            return text;
        };

        reply.body = expand (reply.body);
        reply.location = expand (reply.location);
        return reply;
    }

    std::unique_ptr<juce::StreamingSocket> acceptWithin (std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;

        while (! stopRequested && std::chrono::steady_clock::now() < deadline)
            if (listener.waitUntilReady (true, 50) == 1)
                return std::unique_ptr<juce::StreamingSocket> (listener.waitForNextConnection());

        return nullptr;
    }

    static std::string readRequest (juce::StreamingSocket& client)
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

    // Waits until released, stopped or the limit passes; true when released or stopped.
    bool waitForRelease (std::chrono::milliseconds limit)
    {
        std::unique_lock guard (mutex);
        return changed.wait_for (guard, limit, [this] { return stallReleased || stopRequested.load(); });
    }

    static std::string head (const Reply& reply)
    {
        std::string text = "HTTP/1.1 " + std::to_string (reply.status) + " Test\r\n"
                           "Content-Type: " + reply.contentType + "\r\n"
                           "Content-Length: " + std::to_string (reply.body.size()) + "\r\n";
        if (! reply.location.empty())
            text += "Location: " + reply.location + "\r\n";

        return text + "Connection: close\r\n\r\n";
    }

    static bool send (juce::StreamingSocket& client, const std::string& data)
    {
        for (std::size_t sent = 0; sent < data.size();)
        {
            const int written = client.write (data.data() + sent, static_cast<int> (data.size() - sent));
            if (written <= 0)
                return false;
            sent += static_cast<std::size_t> (written);
        }
        return true;
    }

    void answer (juce::StreamingSocket& client, const Reply& reply)
    {
        switch (reply.mode)
        {
            case Mode::normal:
                send (client, head (reply) + reply.body);
                return;

            case Mode::stall:
            {
                const bool released = waitForRelease (stallLimit);
                const std::scoped_lock guard (mutex);
                stallTimedOut = ! released;
                return;
            }

            case Mode::trickle:
            {
                if (! send (client, head (reply)))
                    return;

                for (std::size_t sent = 0; sent < reply.body.size(); sent += static_cast<std::size_t> (reply.trickleBytes))
                    if (! send (client, reply.body.substr (sent, static_cast<std::size_t> (reply.trickleBytes)))
                        || waitForRelease (std::chrono::milliseconds (reply.trickleIntervalMs)))
                        return;
                return;
            }

            case Mode::closeMidBody:
                send (client, head (reply) + reply.body.substr (0, reply.body.size() / 2));
                return;

            case Mode::endlessHeaders:
            {
                if (! send (client, "HTTP/1.1 200 Test\r\n"))
                    return;

                // Far faster than a stall, and no faster: the framework copies every header
                // line so far for each new one, which a sanitizer's instrumented copies make so
                // slow that a flood of lines would keep the client busy past its own limits.
                const auto deadline = std::chrono::steady_clock::now() + stallLimit;
                for (int line = 0; std::chrono::steady_clock::now() < deadline; ++line)
                    if (! send (client, "X-Filler-" + std::to_string (line) + ": " + std::string (100, 'x') + "\r\n")
                        || waitForRelease (std::chrono::milliseconds (10)))
                        return;
                const std::scoped_lock guard (mutex);
                stallTimedOut = true;
                return;
            }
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
    bool answering = false;
    std::thread worker;
};
