#pragma once

#include <deque>
#include <string>
#include <vector>

#include "udev_calls.h"

// Stands in for libudev: one context and one monitor, whose pending events
// are the actions in Events. Counts what is alive so a test can see that
// every handle was released, and in which order.
class FakeUdevCalls final : public UdevCalls {
public:
    // Which step fails, if any.
    enum class Failure { None, New, Monitor, Filter, Enable, Fd };

    Failure Fails = Failure::None;
    bool Daemon = true;
    int Fd = 42;
    std::deque<const char*> Events; // actions; null for an event without one

    std::string Source; // what the monitor was made for
    std::string Subsystem; // what it was filtered on
    int Contexts = 0; // alive
    int Monitors = 0;
    int Devices = 0;
    int Received = 0;
    std::vector<std::string> Released; // "monitor", "context" in order

    udev* New() override
    {
        if (Fails == Failure::New)
            return nullptr;
        ++Contexts;
        return reinterpret_cast<udev*>(&context_);
    }
    void Unref(udev*) override
    {
        --Contexts;
        Released.push_back("context");
    }
    udev_monitor* NewMonitorFromNetlink(udev*, const char* source) override
    {
        Source = source;
        if (Fails == Failure::Monitor)
            return nullptr;
        ++Monitors;
        return reinterpret_cast<udev_monitor*>(&monitor_);
    }
    void UnrefMonitor(udev_monitor*) override
    {
        --Monitors;
        Released.push_back("monitor");
    }
    int FilterAddMatchSubsystem(udev_monitor*, const char* subsystem) override
    {
        Subsystem = subsystem;
        return Fails == Failure::Filter ? -1 : 0;
    }
    int EnableReceiving(udev_monitor*) override { return Fails == Failure::Enable ? -1 : 0; }
    int GetFd(udev_monitor*) override { return Fails == Failure::Fd ? -1 : Fd; }

    udev_device* ReceiveDevice(udev_monitor*) override
    {
        if (Events.empty())
            return nullptr;
        current_ = Events.front();
        Events.pop_front();
        ++Devices;
        ++Received;
        return reinterpret_cast<udev_device*>(&device_);
    }
    const char* GetAction(udev_device*) override { return current_; }
    void UnrefDevice(udev_device*) override { --Devices; }
    bool DaemonRunning() override { return Daemon; }

private:
    int context_ = 0;
    int monitor_ = 0;
    int device_ = 0;
    const char* current_ = nullptr;
};
