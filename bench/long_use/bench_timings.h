#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "link_timing.h"
#include "rushed_link_timing.h"


// A clock that moves only by the pauses, at the link's real cadence, with the
// window's ticks falling due on it: the worker may not run past the window's
// next tick until the window has made it. It waits for the window only in its
// idle pause, where it holds no lock; a pause that holds DeviceLock (the
// retries) runs on, so the tick comes late by as much as the real window's
// would, waiting at the lock.
class PacedTiming final : public LinkTiming {
public:
    explicit PacedTiming(int idlePauseMs) : idlePauseMs_(idlePauseMs) { }

    double Now() override { return static_cast<double>(nowUs_.load()); }
    void Pause(int ms, const StopSignal* stop) override
    {
        const std::int64_t step = static_cast<std::int64_t>(ms) * 1000;
        if (ms != idlePauseMs_ || stop == nullptr) {
            nowUs_.fetch_add(step);
            return;
        }
        std::unique_lock lock(lock_);
        const std::int64_t target = nowUs_.load() + step;
        while (!released_ && target > tickDueUs_ && !stop->IsSet()) {
            waiting_ = true;
            changed_.notify_all();
            changed_.wait(lock);
        }
        waiting_ = false;
        nowUs_.store(target);
    }

    // Window side: waits until the worker has reached the tick due now.
    void AwaitTickDue()
    {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [this] { return waiting_ || released_; });
    }
    // Window side: the tick is made; the next falls due ms later.
    void TickMade(int ms)
    {
        std::lock_guard lock(lock_);
        tickDueUs_ += static_cast<std::int64_t>(ms) * 1000;
        waiting_ = false;
        changed_.notify_all();
    }
    // From now on nothing waits: for the link's ending.
    void Release()
    {
        std::lock_guard lock(lock_);
        released_ = true;
        changed_.notify_all();
    }
    std::int64_t NowMs() const { return nowUs_.load() / 1000; }

private:
    const int idlePauseMs_;
    std::atomic<std::int64_t> nowUs_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    std::int64_t tickDueUs_ = 1'000'000;
    bool waiting_ = false;
    bool released_ = false;
};
