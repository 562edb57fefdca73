#pragma once

#include <cstdint>
#include <functional>

// The event loop of the thread that owns a HidController (the UI thread).
// The controller never depends on a GUI toolkit: the app plugs Qt's loop in
// behind this interface, tests plug in a ManualEventLoop.
//
// Every callback runs on the loop's own thread. Every method is called on that
// thread, except Post, which any thread may call.
class HidEventLoop {
public:
    using Callback = std::function<void()>;
    using Handle = std::uint64_t; // 0 is never a valid handle
    using NativeDescriptor = std::intptr_t; // a file descriptor on POSIX

    virtual ~HidEventLoop() = default;

    // Runs the callback later on the loop's thread, once.
    virtual Handle Post(Callback callback) = 0;
    // Runs the callback each time the descriptor becomes readable.
    virtual Handle WatchReadable(NativeDescriptor descriptor, Callback callback) = 0;
    // Runs the callback every intervalMs milliseconds until cancelled.
    virtual Handle StartTimer(int intervalMs, Callback callback) = 0;
    // Cancels a posted call, a watch or a timer; unknown handles are ignored.
    // A cancelled callback is never run afterwards.
    virtual void Cancel(Handle handle) = 0;
};
