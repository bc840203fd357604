#pragma once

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

    float* data() const noexcept { return samples; }
    std::size_t size() const noexcept { return numReserved; }

private:
    float* samples = nullptr;
    std::size_t numReserved = 0;
};
