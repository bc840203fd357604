#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Takes web workers that are no longer wanted and ends them away from the message thread.
//
// Ending a worker can block for a long time: cancelling a request whose host name is still
// being looked up waits for the lookup, which a name server that never answers drags out for
// seconds. So an owner hands its worker over instead of deleting it; the worker is told to
// exit at once (it then delivers nothing) and is deleted, with its destructor's cancel and
// wait, on the reaper's own thread.
//
// Everyone who hands workers over holds the reaper through a juce::SharedResourcePointer, and
// so does every plug-in processor. When the last holder goes, the reaper waits for the workers
// still left, so none outlives the plug-in's code.
class WebWorkerReaper
{
public:
    WebWorkerReaper() = default;
    ~WebWorkerReaper();

    // Tells the worker to exit and takes it over. Null is ignored. Any thread may call this.
    void adopt (std::unique_ptr<juce::Thread> worker);

    // Blocks until every worker handed over so far has been deleted.
    void waitUntilIdle();

private:
    void reapUntilStopped();

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<juce::Thread>> waiting;
    int beingDeleted = 0;
    bool stopping = false;
    std::thread reaper;

    JUCE_DECLARE_NON_COPYABLE (WebWorkerReaper)
};
