#pragma once

#include <cstdint>

// Machine facts that the framework does not offer in the form the diagnostics report needs.
// The operating system's name and the processor's vendor come from juce::SystemStats.
namespace SystemInfo
{
// The installed memory in bytes, or 0 when the system does not say.
uint64_t installedMemoryBytes() noexcept;
} // namespace SystemInfo
