#pragma once

#include "engine/ReservedSampleMemory.h"
#include "support/RealtimeGuard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

// What a piece of work on the calling thread waited for the system to back fresh pages, from
// construction to count().
//
// In a normal build: every page fault the thread took, whatever the memory. A sanitizer backs
// its own shadow memory on the thread that touches ours (the thread sanitizer several shadow
// pages for every page the work writes), and the address sanitizer's wider stack frames reach
// stack pages never used before; none of that is the plug-in's. So in a sanitizer build only
// the pages of the watched memory that the system backed meanwhile count, which holds as long
// as no other thread touches that memory in between.
class PageWaits
{
public:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    explicit PageWaits (std::vector<const ReservedSampleMemory*> watchedMemory)
        : watched (std::move (watchedMemory)), residentAtStart (residentPages())
    {
    }

    long count() const { return residentPages() - residentAtStart; }

private:
    long residentPages() const
    {
        const auto pageBytes = static_cast<std::size_t> (::sysconf (_SC_PAGESIZE));
        long resident = 0;
        for (const auto* memory : watched)
        {
            const auto bytes = memory->size() * sizeof (float);
            std::vector<unsigned char> pages ((bytes + pageBytes - 1) / pageBytes);
            if (bytes > 0 && ::mincore (memory->data(), bytes, pages.data()) == 0)
                for (const auto page : pages)
                    resident += page & 1;
        }
        return resident;
    }

    std::vector<const ReservedSampleMemory*> watched;
    long residentAtStart;
#else
    explicit PageWaits (const std::vector<const ReservedSampleMemory*>&) {}

    long count() const { return guard.pageFaults(); }

private:
    RealtimeGuard guard;
#endif
};
