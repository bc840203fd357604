#include "support/RealtimeGuard.h"

#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>

// The C library's own allocator entry points, which the interposed ones below forward to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
    thread_local int activeGuards = 0;
    thread_local std::size_t allocationCount = 0;
    thread_local std::size_t lockCount = 0;

    void noteAllocation() noexcept
    {
        if (activeGuards > 0)
            ++allocationCount;
    }

    using MutexLockFunction = int (*) (pthread_mutex_t*);

    MutexLockFunction realMutexLock()
    {
        static const auto function = reinterpret_cast<MutexLockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        return function;
    }
} // namespace

namespace
{
    long threadPageFaults() noexcept
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    }
} // namespace

RealtimeGuard::RealtimeGuard()
    : faultsAtStart (threadPageFaults())
{
    realMutexLock();
    if (activeGuards++ == 0)
        allocationCount = lockCount = 0;
}

RealtimeGuard::~RealtimeGuard() { --activeGuards; }
std::size_t RealtimeGuard::allocations() const noexcept { return allocationCount; }
std::size_t RealtimeGuard::locks() const noexcept { return lockCount; }
long RealtimeGuard::pageFaults() const noexcept { return threadPageFaults() - faultsAtStart; }

#if ! defined(__SANITIZE_THREAD__)
// Interposed so that every lock taken through the C library, std::mutex and the framework's
// critical sections included, is seen. The thread sanitizer intercepts locks itself; in such a
// build locks are not counted.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (activeGuards > 0)
        ++lockCount;
    return realMutexLock() (mutex);
}
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer owns the allocator; its hooks see every allocation instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t), void (*) (const volatile void*));

namespace
{
    void countSanitizedAllocation (const volatile void*, size_t) { noteAllocation(); }
    void ignoreRelease (const volatile void*) {} // the sanitizer installs hooks only in pairs
    const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countSanitizedAllocation, ignoreRelease);
} // namespace
#else
// Interposed so that every heap allocation (operator new, the framework's heap blocks, the FFT
// library's aligned buffers) is seen.
extern "C"
{

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}
#endif
