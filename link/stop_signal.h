#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A flag set once, from false to true, that also wakes whoever waits on it:
// the worker's pauses end early once the link is stopping. Wake() ends a
// pause early without setting the flag: work came for a worker that sleeps
// until asked. A wake-up given while nobody waits ends the next wait.
class StopSignal {
public:
    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool IsSet() const noexcept { return set_.load(std::memory_order_acquire); }
    // Sets the flag and wakes every waiter. Later calls change nothing.
    void Set();
    // Ends the current or next wait, once.
    void Wake();
    // Forgets a wake-up not yet taken.
    void ForgetWake();
    // Waits until the flag is set, a wake-up comes, or the time has passed.
    // True when set.
    bool WaitFor(std::chrono::milliseconds time) const;

private:
    std::atomic<bool> set_{false};
    mutable bool woken_ = false; // under lock_
    mutable std::mutex lock_;
    mutable std::condition_variable signal_;
};
