#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

#include "link_timing.h"
#include "stop_signal.h"

// A simulated clock for links whose workers run on threads of their own: a
// pause waits until the clock has reached its end, and the clock moves only
// when every thread taking part waits in a pause, then to the earliest end.
// So a whole run is decided by the simulated times, not by how the threads
// happen to be scheduled.
//
// A thread that takes part but does not come to a pause within the grace
// (real time) is waiting for something else, such as a lock another thread
// holds across its pauses: the clock then moves on without it, and
// StoodStill() tells. From then on it no longer waits for stragglers.
class SteppedLinkTiming final : public LinkTiming {
public:
    SteppedLinkTiming(std::int64_t startUs, int threads, std::chrono::milliseconds grace)
        : nowUs_(startUs), threads_(threads), grace_(grace)
    { }
    ~SteppedLinkTiming() override
    {
        Release();
        if (driver_.joinable())
            driver_.join();
    }
    SteppedLinkTiming(const SteppedLinkTiming&) = delete;
    SteppedLinkTiming& operator=(const SteppedLinkTiming&) = delete;

    // Starts moving the clock; until then every pause waits.
    void Start()
    {
        driver_ = std::thread([this] { Drive(); });
    }
    // Every pause returns at once from now on (for the end of a test).
    void Release()
    {
        std::lock_guard lock(lock_);
        released_ = true;
        changed_.notify_all();
    }
    bool StoodStill() const
    {
        std::lock_guard lock(lock_);
        return stoodStill_;
    }

    double Now() override
    {
        std::lock_guard lock(lock_);
        return static_cast<double>(nowUs_);
    }
    void Pause(int ms, const StopSignal* stop) override
    {
        std::unique_lock lock(lock_);
        if (released_ || (stop && stop->IsSet()))
            return;
        auto waiter = waiters_.insert(waiters_.end(), Waiter{nowUs_ + std::int64_t{ms} * 1000, false});
        changed_.notify_all();
        changed_.wait(lock, [&] { return waiter->Due || released_; });
        waiters_.erase(waiter);
    }

private:
    struct Waiter {
        std::int64_t EndUs;
        bool Due;
    };

    std::size_t Waiting() const
    {
        return static_cast<std::size_t>(
            std::count_if(waiters_.begin(), waiters_.end(), [](const Waiter& w) { return !w.Due; }));
    }

    void Drive()
    {
        std::unique_lock lock(lock_);
        while (!released_) {
            const auto all = [&] { return released_ || Waiting() >= static_cast<std::size_t>(threads_); };
            if (stoodStill_) {
                changed_.wait(lock, [&] { return released_ || Waiting() > 0; });
            } else if (!changed_.wait_for(lock, grace_, all)) {
                stoodStill_ = true;
            }
            if (released_ || Waiting() == 0)
                continue;
            std::int64_t next = INT64_MAX;
            for (const Waiter& w : waiters_) {
                if (!w.Due)
                    next = std::min(next, w.EndUs);
            }
            nowUs_ = std::max(nowUs_, next);
            for (Waiter& w : waiters_) {
                if (!w.Due && w.EndUs <= nowUs_)
                    w.Due = true;
            }
            changed_.notify_all();
        }
    }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::list<Waiter> waiters_;
    std::int64_t nowUs_;
    const int threads_;
    const std::chrono::milliseconds grace_;
    bool released_ = false;
    bool stoodStill_ = false;
    std::thread driver_;
};
