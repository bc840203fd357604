#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// Hands small jobs from the audio thread to the message thread without locking or allocating:
// a fixed ring of entries that each hold their callable inline. One thread posts, one drains.
class MessageThreadQueue
{
public:
    static constexpr int32_t capacity = 128;
    static constexpr std::size_t storageBytes = 128;

    MessageThreadQueue() = default;
    ~MessageThreadQueue(); // pending jobs are destroyed without being run

    MessageThreadQueue (const MessageThreadQueue&) = delete;
    MessageThreadQueue& operator= (const MessageThreadQueue&) = delete;

    // Producer side. Returns false, dropping the job, when the ring is full.
    template <typename Job>
    bool post (Job&& job) noexcept;

    // Consumer side: runs every pending job in order. A job that throws is abandoned and the
    // rest still run.
    void drain() noexcept;

    int32_t pendingCount() const noexcept;

private:
    struct Entry
    {
        alignas (std::max_align_t) std::byte storage[storageBytes];
        void (*invoke) (void*) = nullptr;
        void (*destroy) (void*) = nullptr;
    };

    void finish (Entry& entry) noexcept;

    std::array<Entry, capacity> entries {};
    std::atomic<int32_t> readIndex { 0 };
    std::atomic<int32_t> writeIndex { 0 };
};

template <typename Job>
bool MessageThreadQueue::post (Job&& job) noexcept
{
    using Stored = std::decay_t<Job>;
    static_assert (sizeof (Stored) <= storageBytes && alignof (Stored) <= alignof (std::max_align_t), "the job must fit an entry");
    static_assert (std::is_nothrow_constructible_v<Stored, Job&&>, "posting must not throw");

    const int32_t write = writeIndex.load (std::memory_order_relaxed);
    const int32_t next = (write + 1) % capacity;
    if (next == readIndex.load (std::memory_order_acquire))
        return false;

    // The entry is complete before the new write index makes it visible to the consumer.
    auto& entry = entries[static_cast<size_t> (write)];
    new (entry.storage) Stored (std::forward<Job> (job));
    entry.invoke = [] (void* storage) { (*static_cast<Stored*> (storage))(); };
    entry.destroy = std::is_trivially_destructible_v<Stored> ? nullptr : +[] (void* storage) { static_cast<Stored*> (storage)->~Stored(); };
    writeIndex.store (next, std::memory_order_release);
    return true;
}
