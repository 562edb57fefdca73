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

void StopSignal::Wake()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        woken_ = true;
    }
    signal_.notify_all();
}

void StopSignal::ForgetWake()
{
    std::lock_guard<std::mutex> lock(lock_);
    woken_ = false;
}

bool StopSignal::WaitFor(std::chrono::milliseconds time) const
{
    std::unique_lock<std::mutex> lock(lock_);
    const bool set = signal_.wait_for(lock, time, [this] { return woken_ || set_.load(std::memory_order_acquire); });
    woken_ = false;
    return set && set_.load(std::memory_order_acquire);
}
