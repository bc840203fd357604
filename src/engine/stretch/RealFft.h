#pragma once

#include <complex>
#include <cstddef>
#include <utility>

namespace spectral
{
// Storage with the alignment FFTW plans assume, so that one plan can run on any of these arrays.
template <typename T>
class FftBuffer
{
public:
    FftBuffer() = default;
    ~FftBuffer();
    FftBuffer (const FftBuffer&) = delete;
    FftBuffer& operator= (const FftBuffer&) = delete;

    // Zero-filled; reallocates only when the element count changes.
    void resize (std::size_t count);
    void clear() noexcept;
    void swap (FftBuffer& other) noexcept
    {
        std::swap (items, other.items);
        std::swap (count_, other.count_);
    }

    T* data() noexcept { return items; }

private:
    T* items = nullptr;
    std::size_t count_ = 0;
};

// Real-input FFT of one fixed size. Plans are made in setSize, which may allocate and takes the
// process-wide planning lock; the transforms themselves neither allocate nor lock.
class RealFft
{
public:
    RealFft() = default;
    ~RealFft();
    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    void setSize (int size);
    int bins() const noexcept { return length / 2 + 1; }

    // Whether size has no prime factor above 7. FFTW has fixed code for such sizes; for a size
    // with a larger prime factor it may fall back to code that allocates as it transforms.
    static bool hasSmallFactorsOnly (int size) noexcept;

    // Unnormalised transforms; arrays must be FftBuffer storage. The inverse overwrites its input.
    void forward (const float* time, std::complex<float>* spectrum) const noexcept;
    void inverse (std::complex<float>* spectrum, float* time) const noexcept;

private:
    void destroyPlans();

    int length = 0;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};
} // namespace spectral
