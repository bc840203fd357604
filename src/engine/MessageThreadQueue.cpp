/*
 * Works through the ring from readIndex to writeIndex, running and then destroying each job, while
 * the destructor only destroys those left.
 */
#include "engine/MessageThreadQueue.h"

MessageThreadQueue::~MessageThreadQueue()
{
    for (int32_t read = readIndex.load(); read != writeIndex.load(); read = (read + 1) % capacity)
        finish (entries[static_cast<size_t> (read)]);
}

void MessageThreadQueue::drain() noexcept
{
    for (;;)
    {
        const int32_t read = readIndex.load (std::memory_order_relaxed);
        if (read == writeIndex.load (std::memory_order_acquire))
            return;

        auto& entry = entries[static_cast<size_t> (read)];
        try
        {
            entry.invoke (entry.storage);
        }
        catch (...)
        {
            // A failed job must not stop the ones behind it.
        }
        finish (entry);
        // Moves on only after finish(), because post() may build a new job in this entry once the
        // index frees it.
        readIndex.store ((read + 1) % capacity, std::memory_order_release);
    }
}

void MessageThreadQueue::finish (Entry& entry) noexcept
{
    if (entry.destroy != nullptr)
        entry.destroy (entry.storage);
    entry.invoke = nullptr;
    entry.destroy = nullptr;
}

int32_t MessageThreadQueue::pendingCount() const noexcept
{
    // Negative once writing has wrapped and reading has not: write 2 and read 126 give -124, so 4
    // are pending.
    const int32_t pending = writeIndex.load() - readIndex.load();
    return pending < 0 ? pending + capacity : pending;
}
