/*
 * Takes one zero-filled, page-aligned block straight from the operating system and gives it back
 * whole. The pointer and the size are set and cleared together, and the range clamps in populate()
 * and touch() rely on that. Neither field is locked, so reserve() and release() must not run while
 * another thread uses the block.
 */
#include "engine/ReservedSampleMemory.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/mman.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <limits>

std::atomic<std::size_t> ReservedSampleMemory::largestReservation { std::numeric_limits<std::size_t>::max() };

ReservedSampleMemory::ScopedLimit::ScopedLimit (std::size_t maxSamples) noexcept { largestReservation.store (maxSamples); }
ReservedSampleMemory::ScopedLimit::~ScopedLimit() { largestReservation.store (std::numeric_limits<std::size_t>::max()); }

ReservedSampleMemory::~ReservedSampleMemory() { release(); }

bool ReservedSampleMemory::reserve (std::size_t numSamples)
{
    release();
    if (numSamples == 0)
        return true;
    // The second test keeps the byte count from wrapping: with a 64-bit size_t, 2^62 samples times
    // 4 bytes would come out as 0.
    if (numSamples > largestReservation.load() || numSamples > std::numeric_limits<std::size_t>::max() / sizeof (float))
        return false;

    const auto bytes = numSamples * sizeof (float);
   #if JUCE_WINDOWS
    // Committed pagefile-backed pages still get physical memory only when first touched.
    void* block = VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr)
        return false;
   #else
    void* block = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not a null pointer.
    if (block == MAP_FAILED)
        return false;
   #endif

    samples = static_cast<float*> (block);
    numReserved = numSamples;
    return true;
}

void ReservedSampleMemory::release()
{
    if (samples == nullptr)
        return;

   #if JUCE_WINDOWS
    VirtualFree (samples, 0, MEM_RELEASE);
   #else
    // munmap needs the mapped length, so numReserved may be cleared only afterwards.
    munmap (samples, numReserved * sizeof (float));
   #endif
    samples = nullptr;
    numReserved = 0;
}

bool ReservedSampleMemory::populate (std::size_t from, std::size_t numSamples) const noexcept
{
    // Clamping the start first keeps the subtraction from wrapping. Of 1000 samples, 300 from 900
    // become 100, and a start of 1200 leaves none, which counts as success.
    from = std::min (from, numReserved);
    numSamples = std::min (numSamples, numReserved - from);
    if (numSamples == 0)
        return true;

   #if JUCE_LINUX && defined(MADV_POPULATE_WRITE)
    // The advice wants a page-aligned start; the reservation itself starts on a page.
    const auto pageBytes = static_cast<std::uintptr_t> (sysconf (_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t> (samples + from);
    const auto alignedStart = start - start % pageBytes;
    const auto end = reinterpret_cast<std::uintptr_t> (samples + from + numSamples);
    return madvise (reinterpret_cast<void*> (alignedStart), end - alignedStart, MADV_POPULATE_WRITE) == 0;
   #else
    return false;
   #endif
}

void ReservedSampleMemory::touch (std::size_t from, std::size_t numSamples) noexcept
{
    from = std::min (from, numReserved);
    const auto end = from + std::min (numSamples, numReserved - from);
    // The reservation starts on a page, so page boundaries are whole multiples of this.
    const auto pageSamples = std::max<std::size_t> (1, static_cast<std::size_t> (juce::SystemStats::getPageSize()) / sizeof (float));
    // Starts at from itself, not at its page's start, to spare earlier samples. With 1024 samples
    // a page, the range 1500 to 4000 writes 1500, 2048 and 3072.
    for (auto at = from; at < end; at = (at / pageSamples + 1) * pageSamples)
        samples[at] = 0.0f;
}
