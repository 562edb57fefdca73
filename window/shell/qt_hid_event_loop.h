#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "hid_event_loop.h"

class QObject;
class QSocketNotifier;
class QTimer;

// The HID layer's event loop on top of Qt's, for the UI thread: posted calls
// become queued invocations, watches QSocketNotifiers, timers QTimers.
//
// Make it on the thread that runs the Qt event loop, after the application
// object and before any HidController; destroy it after the last controller.
// Post may be called from any thread, everything else on that thread.
class QtHidEventLoop final : public HidEventLoop {
public:
    QtHidEventLoop();
    ~QtHidEventLoop() override;
    QtHidEventLoop(const QtHidEventLoop&) = delete;
    QtHidEventLoop& operator=(const QtHidEventLoop&) = delete;

    Handle Post(Callback callback) override;
    Handle WatchReadable(NativeDescriptor descriptor, Callback callback) override;
    Handle StartTimer(int intervalMs, Callback callback) override;
    void Cancel(Handle handle) override;

private:
    struct Source; // a watch or a timer

    Handle NewHandle();
    void AddSource(Handle handle, Callback callback, QObject* object);
    void RunPosted(Handle handle);
    void Fire(Handle handle);

    // Parent of every notifier and timer; queued calls are addressed to it,
    // so destroying it drops those still pending.
    std::unique_ptr<QObject> context_;

    std::mutex postedLock_; // Post comes from other threads
    std::map<Handle, Callback> posted_;
    Handle nextHandle_ = 1; // guarded by postedLock_

    std::map<Handle, std::unique_ptr<Source>> sources_;
};
