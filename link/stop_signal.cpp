#include "stop_signal.h"

void StopSignal::Set()
{
    {
        // Set under the lock, so a waiter between its test and its wait
        // cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(lock_);
        set_.store(true, std::memory_order_release);
    }
    signal_.notify_all();
}

bool StopSignal::WaitFor(std::chrono::milliseconds time) const
{
    std::unique_lock<std::mutex> lock(lock_);
    return signal_.wait_for(lock, time, [this] { return set_.load(std::memory_order_acquire); });
}
