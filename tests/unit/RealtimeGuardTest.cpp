#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <mutex>
#include <thread>

namespace
{
// Keeps the optimiser from removing an allocation whose memory is never used.
void escape (void* pointer) { asm volatile ("" : : "g"(pointer) : "memory"); }
} // namespace

// The zero-allocation and zero-lock tests are only as good as the guard: it must see what the
// audio code could do, and only on the guarded thread.
TEST (RealtimeGuard, SeesEveryKindOfAllocationOnItsThread)
{
    struct Kind
    {
        const char* name;
        std::function<void()> allocate;
    };
    const Kind kinds[] = {
        { "operator new", [] { auto p = std::make_unique<double>(); escape (p.get()); } },
        { "std::vector", [] { std::vector<float> v (64); escape (v.data()); } },
        { "juce::HeapBlock", [] { juce::HeapBlock<float> b (64); escape (b.get()); } },
        { "juce::AudioBuffer", [] { juce::AudioBuffer<float> b (2, 64); escape (b.getWritePointer (0)); } },
        { "malloc", [] { void* p = std::malloc (16); escape (p); std::free (p); } },
    };
    for (const auto& kind : kinds)
    {
        RealtimeGuard guard;
        kind.allocate();
        EXPECT_GE (guard.allocations(), 1u) << kind.name;
    }
}

TEST (RealtimeGuard, IgnoresOtherThreads)
{
    RealtimeGuard guard;
    std::thread other ([] {
        for (int i = 0; i < 1000; ++i)
        {
            std::vector<int> elsewhere (16);
            escape (elsewhere.data());
        }
    });
    other.join();
    EXPECT_LT (guard.allocations(), 10u); // only the thread's own start-up bookkeeping here
}

#if ! defined(__SANITIZE_THREAD__)
TEST (RealtimeGuard, SeesLocksTakenThroughTheLibraryAndTheFramework)
{
    std::mutex standardMutex;
    juce::CriticalSection frameworkLock;
    RealtimeGuard guard;
    {
        const std::lock_guard<std::mutex> hold (standardMutex);
    }
    {
        const juce::ScopedLock hold (frameworkLock);
    }
    EXPECT_GE (guard.locks(), 2u);
}
#endif
