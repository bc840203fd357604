/*
 * Wraps FFTW's single-precision real transforms and the aligned arrays they run on. setSize plans
 * both directions against scratch buffers that it then drops; forward and inverse run those plans
 * on the arrays the caller passes, so a size must have been set first. The length is set only once
 * both plans exist, which lets setSize return early for an unchanged size.
 */
#include "engine/stretch/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace spectral
{
namespace
{
    // FFTW's planner shares global state; every plan made or destroyed in this process goes
    // through this lock. It is taken only while configuring, never while transforming.
    std::mutex& plannerLock()
    {
        static std::mutex lock;
        return lock;
    }
} // namespace

template <typename T>
FftBuffer<T>::~FftBuffer()
{
    fftwf_free (items);
}

template <typename T>
void FftBuffer<T>::resize (std::size_t count)
{
    if (count != count_)
    {
        fftwf_free (items);
        items = nullptr;
        // Emptied before allocating, so that if the allocation throws, the buffer is left validly
        // empty.
        count_ = 0;
        if (count > 0)
        {
            items = static_cast<T*> (fftwf_malloc (count * sizeof (T)));
            if (items == nullptr)
                throw std::bad_alloc();
            count_ = count;
        }
    }
    clear();
}

template <typename T>
void FftBuffer<T>::clear() noexcept
{
    std::fill (items, items + count_, T {});
}

// The member bodies are visible only here, so each element type in use needs its instantiation.
template class FftBuffer<float>;
template class FftBuffer<std::complex<float>>;

RealFft::~RealFft()
{
    destroyPlans();
}

void RealFft::destroyPlans()
{
    const std::lock_guard<std::mutex> hold (plannerLock());
    if (forwardPlan != nullptr)
        fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    if (inversePlan != nullptr)
        fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
    forwardPlan = inversePlan = nullptr;
    length = 0;
}

bool RealFft::hasSmallFactorsOnly (int size) noexcept
{
    if (size < 1)
        return false;
    // Divides each factor out completely: 360 goes to 45, 5 and then 1, while 22 stops at 11 and
    // is refused.
    for (const int factor : { 2, 3, 5, 7 })
        while (size % factor == 0)
            size /= factor;
    return size == 1;
}

void RealFft::setSize (int size)
{
    if (size == length)
        return;

    // Must come before the lock below: destroyPlans takes the same mutex, which is not recursive.
    destroyPlans();
    if (size <= 0)
        return;

    FftBuffer<float> time;
    FftBuffer<std::complex<float>> spectrum;
    time.resize (static_cast<std::size_t> (size));
    spectrum.resize (static_cast<std::size_t> (size / 2 + 1));
    auto* complexData = reinterpret_cast<fftwf_complex*> (spectrum.data());

    const std::lock_guard<std::mutex> hold (plannerLock());
    // Estimated plans: measuring would take seconds at these odd sizes on every format change.
    forwardPlan = fftwf_plan_dft_r2c_1d (size, time.data(), complexData, FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d (size, complexData, time.data(), FFTW_ESTIMATE);
    // Throwing here leaves length at 0, so a retry with the same size plans again, and
    // destroyPlans frees whichever plan was made.
    if (forwardPlan == nullptr || inversePlan == nullptr)
        throw std::bad_alloc();
    length = size;
}

void RealFft::forward (const float* time, std::complex<float>* spectrum) const noexcept
{
    // The cast is only for FFTW's signature: an out-of-place real-to-complex transform leaves its
    // input intact by default.
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan),
                           const_cast<float*> (time),
                           reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (std::complex<float>* spectrum, float* time) const noexcept
{
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan),
                           reinterpret_cast<fftwf_complex*> (spectrum),
                           time);
}
} // namespace spectral
