/*
 * Asks the system for its physical memory through a branch chosen at compile time; a failed call
 * or another platform gives 0.
 */
#include "platform/SystemInfo.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_MAC
 #include <sys/sysctl.h>
 #include <sys/types.h>
#elif JUCE_LINUX || JUCE_BSD
 #include <sys/sysinfo.h>
#endif

namespace SystemInfo
{
uint64_t installedMemoryBytes() noexcept
{
#if JUCE_MAC
    int name[] = { CTL_HW, HW_MEMSIZE };
    uint64_t bytes = 0;
    size_t size = sizeof (bytes);
    if (sysctl (name, 2, &bytes, &size, nullptr, 0) != 0)
        return 0;
    return bytes;
#elif JUCE_LINUX
    struct sysinfo info {};
    if (sysinfo (&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes; widening it first makes the product 64-bit.
    return static_cast<uint64_t> (info.totalram) * info.mem_unit;
#else
    return 0;
#endif
}
} // namespace SystemInfo
