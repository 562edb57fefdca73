#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "hid_event_loop.h"

// An event loop that runs only when told to: for tests and command-line tools.
// Post may be called from any thread; everything else on the driving thread.
//
// Callbacks may post, cancel (also themselves) and start timers or watches
// while they run; a callback cancelled before its turn does not run.
class ManualEventLoop final : public HidEventLoop {
public:
    Handle Post(Callback callback) override;
    Handle WatchReadable(NativeDescriptor descriptor, Callback callback) override;
    // Intervals below 1 ms count as 1 ms.
    Handle StartTimer(int intervalMs, Callback callback) override;
    void Cancel(Handle handle) override;

    // Runs posted calls, also those posted while running, until none are
    // left. Returns how many ran.
    int RunPending();
    // Runs the callbacks watching the descriptor, as if it became readable.
    void FireReadable(NativeDescriptor descriptor);
    // Moves the loop's clock on, firing each timer as often as it fell due,
    // in order of due time.
    void AdvanceTime(int ms);

    std::size_t WatchCount() const;
    std::size_t TimerCount() const;
    std::size_t PendingCount() const;

private:
    struct Timer {
        int IntervalMs;
        long long DueMs;
        Callback Run;
    };
    struct Watch {
        NativeDescriptor Descriptor;
        Callback Run;
    };

    mutable std::mutex postedLock_; // Post comes from other threads
    std::deque<std::pair<Handle, Callback>> posted_;
    Handle nextHandle_ = 1; // guarded by postedLock_
    std::map<Handle, Watch> watches_;
    std::map<Handle, Timer> timers_;
    long long nowMs_ = 0;

    Handle NewHandle();
};
