#pragma once

#include <atomic>
#include <cstddef>

// A block of sample memory reserved as address space only. The operating system hands out a
// zeroed page the first time it is written, so reserving the largest size a buffer may ever
// need costs no resident memory up front, and using more of it later never calls the
// allocator. Reserving and releasing are not real-time safe; touching the memory is.
class ReservedSampleMemory
{
public:
    ReservedSampleMemory() = default;
    ~ReservedSampleMemory();

    ReservedSampleMemory (const ReservedSampleMemory&) = delete;
    ReservedSampleMemory& operator= (const ReservedSampleMemory&) = delete;

    // Replaces any earlier reservation. Returns false (holding nothing) when the address space
    // cannot be had.
    bool reserve (std::size_t numSamples);
    void release();

    // Has the system back samples [from, from + numSamples) with writable pages now, so that the
    // first write there does not stop for the kernel to find and clear a page. The contents stay
    // as they are, so another thread may be writing there meanwhile. The calling thread does
    // the kernel's work: never call it from the audio thread. Returns false where the system
    // cannot do this; the pages are then backed at their first write, as before.
    bool populate (std::size_t from, std::size_t numSamples) const noexcept;

    // Writes a zero to every page of samples [from, from + numSamples). Populated pages may still
    // stop the first access to them: a virtual machine's host may back a page only then. So
    // for samples no other thread uses yet, this does it now rather than at the next write
    // there, which may be the audio thread's. Never call it from the audio thread.
    void touch (std::size_t from, std::size_t numSamples) noexcept;

    float* data() const noexcept { return samples; }
    std::size_t size() const noexcept { return numReserved; }

    // While one lives, every reservation of more samples than the limit fails as it fails on a
    // system short of address space (a process limit, strict overcommit), so that tests can see
    // the plug-in get by without the memory. One at a time.
    class ScopedLimit
    {
    public:
        explicit ScopedLimit (std::size_t maxSamples) noexcept;
        ~ScopedLimit();
        ScopedLimit (const ScopedLimit&) = delete;
        ScopedLimit& operator= (const ScopedLimit&) = delete;
    };

private:
    static std::atomic<std::size_t> largestReservation;

    float* samples = nullptr;
    std::size_t numReserved = 0;
};
