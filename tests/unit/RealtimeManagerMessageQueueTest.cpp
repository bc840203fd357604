/*
 * Posts closures that record their own execution, first to a bare queue drained by hand, then to
 * the one an engine owns, where the running message loop has to do the draining.
 */
#include "engine/MessageThreadQueue.h"
#include "engine/RealtimeManager.h"
#include "processor/PluginProcessor.h"

#include "support/TestStretchers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

TEST (MessageThreadQueue, RunsJobsInOrderPastOneThatThrows)
{
    MessageThreadQueue queue;
    std::vector<int> ran;
    EXPECT_TRUE (queue.post ([&ran] { ran.push_back (1); }));
    EXPECT_TRUE (queue.post ([] { throw std::runtime_error ("job failed"); }));
    EXPECT_TRUE (queue.post ([&ran] { ran.push_back (3); }));
    // Posting runs nothing; all three jobs wait for the drain, including the one that will throw.
    EXPECT_EQ (queue.pendingCount(), 3);

    queue.drain();
    EXPECT_EQ (ran, (std::vector<int> { 1, 3 }));
    EXPECT_EQ (queue.pendingCount(), 0);
}

TEST (MessageThreadQueue, RefusesJobsWhenFullAndDestroysPendingOnesUnrun)
{
    auto token = std::make_shared<int> (0);
    {
        MessageThreadQueue queue;
        int accepted = 0;
        while (queue.post ([token] { ++*token; }))
            ++accepted;
        // The queue holds one job fewer than its capacity.
        EXPECT_EQ (accepted, MessageThreadQueue::capacity - 1);
        // One reference is the local token's, plus one per queued closure; the refused closure has
        // already released its copy.
        EXPECT_EQ (token.use_count(), 1 + accepted);
    }
    EXPECT_EQ (token.use_count(), 1);
    EXPECT_EQ (*token, 0);
}

TEST (RealtimeManager, DrainsItsQueueOnTheMessageThread)
{
    PluginProcessor processor;
    RealtimeManager engine (processor, [] (uint32_t) { return std::make_unique<RampResampler>(); });
    bool ran = false;
    engine.messageThreadQueue.post ([&ran] { ran = true; });

    // No drain is called here, so the flag can only be set from within these 200 ms of
    // dispatching.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_TRUE (ran);
}
