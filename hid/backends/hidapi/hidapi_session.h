#pragma once

#include <memory>
#include <mutex>

#include "hidapi_calls.h"

// Keeps hidapi initialised for as long as the backend or any handle it opened
// lives, so hid_exit never runs under an open device.
class HidapiSession {
public:
    explicit HidapiSession(std::shared_ptr<HidapiCalls> calls);
    ~HidapiSession();
    HidapiSession(const HidapiSession&) = delete;
    HidapiSession& operator=(const HidapiSession&) = delete;

    // False when hid_init failed; nothing can be listed or opened then.
    bool IsReady() const noexcept { return ready_; }
    HidapiCalls& Calls() noexcept { return *calls_; }
    // Take it around enumeration and opening: hidapi 0.13 keeps one global
    // error string that both replace, so they must not run on two threads at
    // once (the UI thread lists while the worker may open).
    std::mutex& GlobalStateLock() noexcept { return globalStateLock_; }

private:
    std::shared_ptr<HidapiCalls> calls_;
    std::mutex globalStateLock_;
    bool ready_ = false;
};
