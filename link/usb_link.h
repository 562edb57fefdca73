#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "critical_section.h"
#include "hid_controller.h"
#include "hid_device.h"
#include "link_record.h"
#include "link_timing.h"
#include "sensor_link.h"
#include "sensor_status.h"
#include "settings.h"
#include "stop_signal.h"
#include "thread_manager.h"

// The device link: finds the sensor, holds it, and runs the worker thread
// that exchanges feature reports with it. The window and the worker hand
// records to each other through InQueue (reports, worker to window) and
// OutQueue (commands, window to worker), both of its SensorLink.
//
// Threads (see THREADS.md): everything here runs on the UI thread, the thread
// whose event loop the HID controller uses; the worker sees only the
// SensorLink. Device is written only on the UI thread and only under
// DeviceLock; the worker reads it under DeviceLock. Every change to either
// queue is made under DeviceLock; lock order: DeviceLock, then one queue's
// own lock.
class MJvUSB {
public:
    // Manual: no worker thread; the owner drives a TransferWorker itself
    // (tests and tools that run cycles on their own thread).
    enum class WorkerMode { Thread, Manual };

    MJvUSB();
    explicit MJvUSB(WorkerMode mode);
    // Stops the worker and gives the device back. Takes at least the 100 ms
    // pause of Disconnect.
    ~MJvUSB();
    MJvUSB(const MJvUSB&) = delete;
    MJvUSB& operator=(const MJvUSB&) = delete;

    // True while a device is held.
    bool IsConnected() const noexcept { return link_.IsHolding(); }
    // Gives the held device back, if any, then pauses 100 ms, also when no
    // device was held.
    void Disconnect();
    // Why no usable sensor is held, or which one is.
    SensorStatus Status() const;

    // The window's side of the queues (UI thread). Each does its whole step
    // under DeviceLock, so the worker never sees half of it.
    //
    // Queues a settings command and empties InQueue in one step: every
    // report found in InQueue afterwards was read after the command. False
    // when the queue has no slot to give (the caller keeps the change).
    bool QueueSettings(const Settings& settings);
    // Queues a status request unless a command still waits in OutQueue (one
    // request at a time). True when one was queued.
    bool RequestStatus();
    // The oldest record the worker received, decoded, if any.
    std::optional<LinkRecord> TakeRecord();

    // True when the device is the sensor: vendor and product IDs and strings.
    bool MatchDevice(const HidDevice& device) const;
    // Controller handlers, bound at construction.
    bool HandleEnumerate(HidDevice& device, int index);
    void HandleUnplug(HidDevice& device);
    void HandleArrival(HidDevice& device);
    // A sensor whose access was pending is offered again: taken if none is
    // held.
    void HandleAccessRetry(HidDevice& device, int index);

    // The held device's feature report length, found once at check-out (0
    // when unknown or none is held). Written on the UI thread under
    // DeviceLock; the worker reads it under DeviceLock.
    std::uint16_t HeldFeatureLength() const noexcept { return link_.FeatureLength(); }
    // True when a device is held and its reports can carry a record; the
    // worker transfers only then.
    bool HeldDeviceCarriesRecords() const noexcept { return link_.UsableDevice() != nullptr; }
    LinkTiming& Timing() const noexcept { return link_.Timing(); }

    // The parts, for tests and tools that look inside (see THREADS.md for
    // what each may touch and under which lock).
    HidDevice* Device() const noexcept { return link_.Device(); }
    MCriticalSection& DeviceLock() noexcept { return link_.DeviceLock(); }
    SensorLink::Queue& InQueue() noexcept { return link_.InQueue(); }
    SensorLink::Queue& OutQueue() noexcept { return link_.OutQueue(); }
    StopSignal& Stopping() noexcept { return link_.Stopping(); }
    HidController& Controller() noexcept { return *controller_; }
    ThreadManager& Threads() noexcept { return threads_; }
    // The sensor's link the worker runs on.
    SensorLink& Sensor() noexcept { return link_; }
    // Called after each enumeration that found the sensor.
    void SetOnDeviceFound(void (*onDeviceFound)()) noexcept { onDeviceFound_ = onDeviceFound; }

private:
    // Keeps why device could not be checked out, once the refusal is final.
    void NoteCheckOutFailure(const HidDevice& device);

    SensorLink link_;
    std::unique_ptr<HidController> controller_;
    void (*onDeviceFound_)() = nullptr;
    // A matching device whose check-out failed in the last enumeration.
    std::optional<HidCheckOutFailure> accessFailure_;
    ThreadManager threads_; // last: its thread is ended before the rest goes
};
