#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base_cmd.h"
#include "critical_section.h"
#include "hid_controller.h"
#include "hid_device.h"
#include "link_timing.h"
#include "ringed_queue.h"
#include "sensor_status.h"
#include "stop_signal.h"
#include "thread_manager.h"

// The device link: finds the sensor, holds it, and runs the worker thread
// that exchanges feature reports with it. The window and the worker hand
// records to each other through InQueue (reports, worker to window) and
// OutQueue (commands, window to worker).
//
// Threads (see THREADS.md): everything here runs on the UI thread, the thread
// whose event loop the HID controller uses, except the worker's calls named
// below. Device is written only on the UI thread and only under DeviceLock;
// the worker reads it under DeviceLock. Every change to either queue is made
// under DeviceLock; lock order: DeviceLock, then one queue's own lock.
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
    bool IsConnected() const noexcept { return Device != nullptr; }
    // Gives the held device back, if any, then pauses 100 ms, also when no
    // device was held.
    void Disconnect();
    // Why no usable sensor is held, or which one is.
    SensorStatus Status() const;

    // True when the device is the sensor: vendor and product IDs and strings.
    bool MatchDevice(const HidDevice& device) const;
    // Controller handlers, bound at construction.
    bool HandleEnumerate(HidDevice& device, int index);
    void HandleUnplug(HidDevice& device);
    void HandleArrival(HidDevice& device);

    // Worker side, under DeviceLock: notes the held device's feature report
    // length. True the first time it is noted for the device now held.
    bool NoteFeatureLength(std::uint16_t length) noexcept;
    LinkTiming& Timing() const noexcept { return timing_; }

    ThreadManager Threads;
    std::unique_ptr<HidController> Controller;
    HidDevice* Device = nullptr;
    StopSignal Stopping;
    RingedQueueT<sBaseCmd, sBaseCmd*> InQueue;
    RingedQueueT<sBaseCmd, sBaseCmd*> OutQueue;
    MCriticalSection DeviceLock;
    void (*OnDeviceFound)() = nullptr;

private:
    static constexpr std::int32_t kLengthUnknown = -1;

    // Changes Device; the caller holds DeviceLock.
    void ForgetDevice() noexcept;

    LinkTiming& timing_;
    // The held device's feature length as the worker found it.
    std::atomic<std::int32_t> heldFeatureLength_{kLengthUnknown};
    // A matching device whose check-out failed in the last enumeration.
    std::optional<HidCheckOutFailure> accessFailure_;
};
