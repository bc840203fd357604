#include "processor/MemoryAheadKeeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Waits up to ten seconds for the condition; returns whether it came.
template <typename Condition>
bool waitFor (Condition&& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return condition();
}
} // namespace

TEST (MemoryAheadKeeper, CallsOnItsOwnFromStartAndWaitsForACallInProgressWhenDestroyed)
{
    // No message loop runs here, as none may on the thread a host destroys a plug-in on. Another
    // instance keeps the shared thread running throughout.
    MemoryAheadKeeper other ([] {});
    other.start();
    std::atomic<int> started { 0 }, finished { 0 };
    {
        MemoryAheadKeeper keeper ([&]
        {
            ++started;
            std::this_thread::sleep_for (std::chrono::milliseconds (started.load() == 2 ? 200 : 0));
            ++finished;
        });
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
        EXPECT_EQ (started.load(), 0) << "no call before start()";

        keeper.start();
        ASSERT_TRUE (waitFor ([&] { return started.load() == 2; })) << "a call every tenth of a second";
    }
    // The second call was still sleeping when the keeper went; its end came first. (On a busy
    // machine the keeper may go later, after a third call: every call begun has ended.)
    EXPECT_GE (finished.load(), 2);
    EXPECT_EQ (finished.load(), started.load());
    const int callsAtTheEnd = started.load();
    std::this_thread::sleep_for (std::chrono::milliseconds (250));
    EXPECT_EQ (started.load(), callsAtTheEnd) << "no call after destruction";
}
