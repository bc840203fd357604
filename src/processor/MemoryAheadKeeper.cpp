/*
 * One low-priority thread, shared by the keepers, calls each registered function in turn and then
 * waits 100 ms. The list's mutex is held during the calls, which is how removal waits for one in
 * progress; a registered function must therefore not add or remove entries itself.
 */
#include "processor/MemoryAheadKeeper.h"

#include <algorithm>
#include <mutex>
#include <vector>

class MemoryAheadKeeper::Worker : private juce::Thread
{
public:
    Worker() : juce::Thread ("Memory ahead") { startThread (juce::Thread::Priority::low); }

    ~Worker() override { stopThread (10000); }

    void add (const std::function<void()>& call)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        // The address identifies the entry, so the function object must stay where it is until
        // remove().
        calls.push_back (&call);
    }

    // Returns once no call of it is in progress, and none will come.
    void remove (const std::function<void()>& call)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        calls.erase (std::remove (calls.begin(), calls.end(), &call), calls.end());
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            {
                const std::lock_guard<std::mutex> hold (mutex);
                for (const auto* call : calls)
                    (*call)();
            }
            // Stopping the thread wakes this wait early.
            wait (100);
        }
    }

    std::mutex mutex;
    std::vector<const std::function<void()>*> calls;
};

MemoryAheadKeeper::MemoryAheadKeeper (std::function<void()> populateAhead) : populate (std::move (populateAhead)) {}

MemoryAheadKeeper::~MemoryAheadKeeper() { worker->remove (populate); }

void MemoryAheadKeeper::start() { worker->add (populate); }
