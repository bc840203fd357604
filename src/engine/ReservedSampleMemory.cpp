#include "engine/ReservedSampleMemory.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/mman.h>
#endif

ReservedSampleMemory::~ReservedSampleMemory() { release(); }

bool ReservedSampleMemory::reserve (std::size_t numSamples)
{
    release();
    if (numSamples == 0)
        return true;

    const auto bytes = numSamples * sizeof (float);
   #if JUCE_WINDOWS
    // Committed pagefile-backed pages still get physical memory only when first touched.
    void* block = VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr)
        return false;
   #else
    void* block = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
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
    munmap (samples, numReserved * sizeof (float));
   #endif
    samples = nullptr;
    numReserved = 0;
}
