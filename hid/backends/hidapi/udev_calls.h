#pragma once

#include <memory>

#include <libudev.h>

// The few libudev calls the change watch makes, behind an interface so tests
// can stand in for udev. Each method does what the libudev function of the
// same name does; Unref* release what New*/Receive* handed out.
class UdevCalls {
public:
    virtual ~UdevCalls() = default;

    virtual udev* New() = 0;
    virtual void Unref(udev* context) = 0;
    virtual udev_monitor* NewMonitorFromNetlink(udev* context, const char* source) = 0;
    virtual void UnrefMonitor(udev_monitor* monitor) = 0;
    virtual int FilterAddMatchSubsystem(udev_monitor* monitor, const char* subsystem) = 0;
    virtual int EnableReceiving(udev_monitor* monitor) = 0;
    virtual int GetFd(udev_monitor* monitor) = 0;
    // Null when no event is waiting (the monitor's socket does not block).
    virtual udev_device* ReceiveDevice(udev_monitor* monitor) = 0;
    virtual const char* GetAction(udev_device* device) = 0;
    virtual void UnrefDevice(udev_device* device) = 0;
    // True when systemd-udevd runs here, so that its "udev" source sends events.
    virtual bool DaemonRunning() = 0;
};

std::shared_ptr<UdevCalls> MakeLibudevCalls();
