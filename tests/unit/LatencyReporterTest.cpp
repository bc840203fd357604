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
    std::atomic<bool> ticking { false }, tickDone { false }, destroyed { false }, tickEndedFirst { false };
    auto reporter = std::make_unique<LatencyReporter> (processor, [&]
    {
        ticking = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        tickDone = true;
        return 123;
    });
    reporter->start();

    std::thread host ([&]
    {
        while (! ticking.load())
            std::this_thread::yield();
        reporter.reset();
        tickEndedFirst = tickDone.load();
        destroyed = true;
    });
    const bool hostFinished = dispatchMessagesUntil ([&] { return destroyed.load(); });
    host.join();

    ASSERT_TRUE (hostFinished);
    EXPECT_TRUE (tickEndedFirst.load()) << "the reporter went while its tick was still running";
    dispatchMessagesFor (100); // the timer is let go here, and ticks no more
}
