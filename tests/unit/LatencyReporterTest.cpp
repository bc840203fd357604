#include "processor/LatencyReporter.h"
#include "processor/PluginProcessor.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST (LatencyReporter, DestroyedOffTheMessageThreadItWaitsForATickInProgress)
{
    // As an LV2 host does: the plug-in goes on a thread of its own while its message thread (here
    // the test thread) runs the timer's tick.
    PluginProcessor processor;
    std::atomic<bool> ticking { false }, resetting { false }, tickDone { false }, destroyed { false }, tickEndedFirst { false };
    auto reporter = std::make_unique<LatencyReporter> (processor, [&]
    {
        // The tick lasts until the host has begun to destroy the reporter, and a while more so
        // that the destruction reaches its wait, however late a busy machine runs the host.
        ticking = true;
        while (! resetting.load())
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        tickDone = true;
        return 123;
    });
    reporter->start();

    std::thread host ([&]
    {
        while (! ticking.load())
            std::this_thread::yield();
        resetting = true;
        reporter.reset();
        tickEndedFirst = tickDone.load();
        destroyed = true;
    });
    const bool hostFinished = dispatchMessagesUntil ([&] { return destroyed.load(); });
    host.join();

    ASSERT_TRUE (hostFinished);
    EXPECT_TRUE (tickEndedFirst.load()) << "the reporter went while its tick was still running";
    EXPECT_TRUE (dispatchPostedMessages()) << "the timer, let go on the message thread, was never let go";
}
