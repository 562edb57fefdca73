#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "auto_lock.h"
#include "critical_section.h"

// A fixed-capacity ring of record slots with a lock of its own, handing out
// slots by pointer. It holds at most Capacity - 1 records.
//
// Lock guards the counters and indices only, never a slot's content: Push and
// Pop return a slot that the caller fills or copies after Lock is released.
// Every user therefore holds a lock of its own (the link's DeviceLock) from
// before Push or Pop until the slot is filled or copied.
//
// Count may be read without Lock by a thread that only needs to know whether
// the queue is empty.
template <typename T, typename P> class RingedQueueT {
public:
    static constexpr std::int32_t kMinCapacity = 5;
    static constexpr std::int32_t kMaxCapacity = 10'000'000;

    RingedQueueT() { Resize(kMinCapacity); }
    ~RingedQueueT() { delete[] Items; }
    RingedQueueT(const RingedQueueT&) = delete;
    RingedQueueT& operator=(const RingedQueueT&) = delete;

    static constexpr std::int32_t ClampCapacity(std::int32_t n) noexcept
    {
        return n < kMinCapacity ? kMinCapacity : (n > kMaxCapacity ? kMaxCapacity : n);
    }

    // Replaces the slots by n new ones (n clamped to 5..10,000,000); the queue
    // is empty afterwards. When the slots cannot be had the queue is left
    // without slots and Capacity 0, and Push and Pop return null. Call only
    // while no other thread uses the queue.
    void Resize(std::int32_t n)
    {
        MAutoLock lock(Lock);
        n = ClampCapacity(n);
        delete[] Items;
        Items = new (std::nothrow) T[static_cast<std::size_t>(n)];
        Capacity = Items ? n : 0;
        Clear();
    }

    // Reserves the slot at the tail and returns it; null when the queue has no
    // slots.
    P Push()
    {
        MAutoLock lock(Lock);
        if (Capacity == 0)
            return nullptr;
        // The reader has fallen a whole ring behind: drop the backlog rather
        // than grow or block, since only the newest records still matter.
        if (Count.load(std::memory_order_relaxed) >= Capacity - 1)
            Clear();
        P slot = &Items[WriteIndex];
        WriteIndex = Next(WriteIndex);
        Count.fetch_add(1, std::memory_order_release);
        return slot;
    }

    // Releases the oldest slot from the head and returns it. On an empty queue
    // nothing changes and the slot at the head is returned all the same, so
    // callers pop only after they have seen Count > 0. Null when the queue has
    // no slots.
    P Pop()
    {
        MAutoLock lock(Lock);
        if (Capacity == 0)
            return nullptr;
        P slot = &Items[ReadIndex];
        if (Count.load(std::memory_order_relaxed) > 0) {
            Count.fetch_sub(1, std::memory_order_release);
            ReadIndex = Next(ReadIndex);
        }
        return slot;
    }

    // Forgets every record; the slots keep their bytes.
    void Clear()
    {
        MAutoLock lock(Lock);
        WriteIndex = 0;
        ReadIndex = 0;
        Count.store(0, std::memory_order_release);
    }

    P Items = nullptr;
    std::int32_t Capacity = 0;
    std::atomic<std::int32_t> Count{0};
    std::int32_t ReadIndex = 0;
    std::int32_t WriteIndex = 0;
    MCriticalSection Lock;

private:
    std::int32_t Next(std::int32_t index) const noexcept { return index + 1 == Capacity ? 0 : index + 1; }
};
