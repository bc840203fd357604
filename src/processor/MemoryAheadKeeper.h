#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Calls a function (the engine's populateMemoryAhead()) every tenth of a second from start()
// until destruction, so that the memory the engine grows into is ready before the audio thread
// first writes to it. The calls come from one background thread that all instances in the
// process share, and the destructor waits for a call in progress: a host may destroy a plug-in
// on a thread other than the message thread, where a timer's callback could still be running
// while what it reaches goes away.
class MemoryAheadKeeper
{
public:
    explicit MemoryAheadKeeper (std::function<void()> populateAhead);
    ~MemoryAheadKeeper();
    MemoryAheadKeeper (const MemoryAheadKeeper&) = delete;
    MemoryAheadKeeper& operator= (const MemoryAheadKeeper&) = delete;

    // Begins the calls, once everything the function reaches is in place.
    void start();

    class Worker;

private:
    std::function<void()> populate;
    juce::SharedResourcePointer<Worker> worker;
};
