#include "services/WebWorkerReaper.h"

WebWorkerReaper::~WebWorkerReaper()
{
    {
        const std::scoped_lock guard (mutex);
        stopping = true;
    }

    changed.notify_all();

    if (reaper.joinable())
        reaper.join();

    // Workers left when the reaper thread never started, or arriving while it stopped.
    waiting.clear();
}

void WebWorkerReaper::adopt (std::unique_ptr<juce::Thread> worker)
{
    if (worker == nullptr)
        return;

    worker->signalThreadShouldExit();

    {
        const std::scoped_lock guard (mutex);
        waiting.push_back (std::move (worker));

        // Started on first use, so processors that never open the network keep no thread.
        if (! reaper.joinable() && ! stopping)
            reaper = std::thread ([this] { reapUntilStopped(); });
    }

    changed.notify_all();
}

void WebWorkerReaper::waitUntilIdle()
{
    std::unique_lock guard (mutex);
    changed.wait (guard, [this] { return waiting.empty() && beingDeleted == 0; });
}

void WebWorkerReaper::reapUntilStopped()
{
    std::unique_lock guard (mutex);

    for (;;)
    {
        changed.wait (guard, [this] { return stopping || ! waiting.empty(); });

        if (waiting.empty())
            return; // stopping, with nothing left

        auto worker = std::move (waiting.front());
        waiting.pop_front();
        ++beingDeleted;

        guard.unlock();
        worker.reset(); // cancels the request and waits for the worker's thread
        guard.lock();

        --beingDeleted;
        changed.notify_all();
    }
}
