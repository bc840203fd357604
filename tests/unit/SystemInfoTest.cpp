/*
 * Compares the reported installed memory with the figure the Linux kernel publishes, to the byte.
 */
#include "platform/SystemInfo.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
// The kernel's "MemTotal" in /proc/meminfo, in bytes (the file gives kibibytes).
uint64_t memTotalFromProc()
{
    juce::StringArray lines;
    juce::File ("/proc/meminfo").readLines (lines);
    for (const auto& line : lines)
        if (line.startsWith ("MemTotal:"))
            return static_cast<uint64_t> (line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue()) * 1024;
    // Zero means that the file or its line was not found; the test then stops at its first
    // assertion.
    return 0;
}

TEST (SystemInfo, InstalledMemoryIsTheKernelsTotal)
{
    const auto expected = memTotalFromProc();
    ASSERT_GT (expected, 0u);
    EXPECT_EQ (SystemInfo::installedMemoryBytes(), expected);
}
} // namespace
