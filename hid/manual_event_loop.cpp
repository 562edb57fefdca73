#include "manual_event_loop.h"

#include <algorithm>
#include <vector>

HidEventLoop::Handle ManualEventLoop::NewHandle()
{
    std::lock_guard lock(postedLock_);
    return nextHandle_++;
}

HidEventLoop::Handle ManualEventLoop::Post(Callback callback)
{
    std::lock_guard lock(postedLock_);
    const Handle handle = nextHandle_++;
    posted_.emplace_back(handle, std::move(callback));
    return handle;
}

HidEventLoop::Handle ManualEventLoop::WatchReadable(NativeDescriptor descriptor, Callback callback)
{
    const Handle handle = NewHandle();
    watches_.emplace(handle, Watch{descriptor, std::move(callback)});
    return handle;
}

HidEventLoop::Handle ManualEventLoop::StartTimer(int intervalMs, Callback callback)
{
    // A zero interval would make AdvanceTime spin for ever.
    const int interval = std::max(intervalMs, 1);
    const Handle handle = NewHandle();
    timers_.emplace(handle, Timer{interval, nowMs_ + interval, std::move(callback)});
    return handle;
}

void ManualEventLoop::Cancel(Handle handle)
{
    if (handle == 0)
        return;
    watches_.erase(handle);
    timers_.erase(handle);
    std::lock_guard lock(postedLock_);
    const auto it = std::find_if(posted_.begin(), posted_.end(), [handle](const auto& p) { return p.first == handle; });
    if (it != posted_.end())
        posted_.erase(it);
}

int ManualEventLoop::RunPending()
{
    int ran = 0;
    for (;;) {
        Callback next;
        {
            // One at a time, so that a call cancelled by an earlier one in
            // this run is already gone when its turn would come.
            std::lock_guard lock(postedLock_);
            if (posted_.empty())
                break;
            next = std::move(posted_.front().second);
            posted_.pop_front();
        }
        if (next)
            next();
        ++ran;
    }
    return ran;
}

void ManualEventLoop::FireReadable(NativeDescriptor descriptor)
{
    std::vector<Handle> due;
    for (const auto& [handle, watch] : watches_)
        if (watch.Descriptor == descriptor)
            due.push_back(handle);
    for (const Handle handle : due) {
        const auto it = watches_.find(handle);
        if (it == watches_.end())
            continue; // cancelled by an earlier callback
        // A copy: the callback may cancel its own watch.
        const Callback run = it->second.Run;
        if (run)
            run();
    }
}

void ManualEventLoop::AdvanceTime(int ms)
{
    const long long until = nowMs_ + std::max(ms, 0);
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.DueMs <= until && (next == timers_.end() || it->second.DueMs < next->second.DueMs))
                next = it;
        if (next == timers_.end())
            break;
        nowMs_ = next->second.DueMs;
        next->second.DueMs += next->second.IntervalMs;
        const Callback run = next->second.Run;
        if (run)
            run();
    }
    nowMs_ = until;
}

std::size_t ManualEventLoop::WatchCount() const
{
    return watches_.size();
}

std::size_t ManualEventLoop::TimerCount() const
{
    return timers_.size();
}

std::size_t ManualEventLoop::PendingCount() const
{
    std::lock_guard lock(postedLock_);
    return posted_.size();
}
