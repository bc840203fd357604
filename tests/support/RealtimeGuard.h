#pragma once

#include <cstddef>

// Counts heap allocations and mutex acquisitions made by the current thread while a guard is
// alive. Code that must be real-time safe runs inside a guard and the test expects both counts
// to stay zero. Other threads are not counted.
class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    std::size_t allocations() const noexcept;
    std::size_t locks() const noexcept;
    // Page faults the thread took since the guard began: each a wait for the kernel, which
    // hands a fresh page out on its first touch.
    long pageFaults() const noexcept;

private:
    long faultsAtStart;
};
