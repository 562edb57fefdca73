#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base_cmd.h"
#include "critical_section.h"
#include "link_record.h"
#include "link_timing.h"
#include "once_per_key.h"
#include "ringed_queue.h"
#include "settings.h"
#include "stop_signal.h"

class HidController;
class HidDevice;

// The link to one sensor: the held Device with its DeviceLock, InQueue
// (records from the sensor) and OutQueue (commands to it), the held device's
// feature length, and Stopping. MJvUSB (the window's one sensor) and each
// sensor of a SensorFleet are made of one; a TransferWorker runs its
// transfers.
//
// Threads (THREADS.md): the device is checked out and in, and commands and
// records are queued and taken, on the UI thread; the worker calls the
// second group below. Device and the feature length change only on the UI
// thread and only under DeviceLock; every change to a queue is made under
// DeviceLock, then the queue's own lock.
class SensorLink {
public:
    using Queue = RingedQueueT<sBaseCmd, sBaseCmd*>;

    // What sets one sensor's link apart from another's.
    struct Rules {
        std::int32_t QueueCapacity = 1024;
        // The worker's pause between cycles when none is due.
        int IdlePauseMs = 5;
        // The level of the worker's line for each command sent.
        std::uint8_t SentLineLevel = 0;
        // Read only for a status request that went out, until its report is
        // taken; otherwise every read cycle reads.
        bool ReadsOnlyWhenAsked = false;
        // Empty both queues when a device is checked out or in: nothing meant
        // for one device goes to the next.
        bool FreshQueuesPerDevice = false;
        // With nothing to send or read, the worker sleeps until asked (a
        // request queued, a record taken, the device changed, Stopping)
        // instead of turning every IdlePauseMs.
        bool SleepsUntilAsked = false;
    };

    // Whether a step of the UI thread may wait for DeviceLock while the
    // worker holds it (through a transfer and its retries).
    enum class IfBusy { Wait, Skip };

    SensorLink(const Rules& rules, LinkTiming& timing);
    SensorLink(const SensorLink&) = delete;
    SensorLink& operator=(const SensorLink&) = delete;

    // UI thread.
    HidDevice* Device() const noexcept { return device_; }
    bool IsHolding() const noexcept { return device_ != nullptr; }
    // Gives back the device held, if any, then checks out the controller's
    // device at index and asks it how long its reports are. True when one is
    // held afterwards.
    bool CheckOut(HidController& controller, int index);
    // Gives back the device held, if any.
    void CheckIn(HidController& controller);
    // The held device's reports carrying no record are logged once per path;
    // after this the path is logged again.
    void ForgetShortReportsSaid(const std::string& path) { shortReportsSaid_.Forget(path); }

    // Queues a settings command and empties InQueue in one step: every
    // record found in InQueue afterwards was read after the command. False
    // when the queue has no slot to give.
    bool QueueSettings(const Settings& settings);
    // Queues a status request unless a command still waits in OutQueue (one
    // request at a time). True when one was queued; with IfBusy::Skip also
    // false when the worker holds DeviceLock.
    bool RequestStatus(IfBusy ifBusy = IfBusy::Wait);
    // The oldest record the worker received, decoded, if any; with
    // IfBusy::Skip none while the worker holds DeviceLock.
    std::optional<LinkRecord> TakeRecord(IfBusy ifBusy = IfBusy::Wait);

    // Any thread.
    // The held device's feature report length, report ID included (0 when
    // unknown or none is held). Written under DeviceLock.
    std::uint16_t FeatureLength() const noexcept { return featureLength_; }
    // Transfers that failed on every attempt, reads and writes.
    std::uint64_t FailedTransfers() const noexcept { return failedTransfers_.load(); }

    // The worker's side; it calls all but the last four under DeviceLock.
    // The held device when its reports can carry a record, else null.
    HidDevice* UsableDevice() const noexcept;
    // Whether a read cycle should fetch a report now.
    bool WantsRead() const noexcept;
    // A transfer failed on every attempt (reading: a read cycle's).
    void TransferGaveUp(bool reading) noexcept;
    Queue& InQueue() noexcept { return inQueue_; }
    Queue& OutQueue() noexcept { return outQueue_; }
    std::uint8_t SentLineLevel() const noexcept { return rules_.SentLineLevel; }
    MCriticalSection& DeviceLock() noexcept { return deviceLock_; }
    StopSignal& Stopping() noexcept { return stopping_; }
    LinkTiming& Timing() const noexcept { return timing_; }
    int IdlePauseMs() const noexcept { return rules_.IdlePauseMs; }
    bool SleepsUntilAsked() const noexcept { return rules_.SleepsUntilAsked; }
    // Whether a cycle would move anything now: a usable device held and a
    // command waiting or a read wanted. Reads only atomics, so the worker
    // may ask without DeviceLock.
    bool HasWork() const noexcept;

private:
    // Forgets the device; the caller holds DeviceLock.
    void ForgetDevice() noexcept;
    // Asks the device just checked out how long its reports are; the caller
    // holds DeviceLock.
    void NoteHeldDevice();
    // Wakes a worker that sleeps until asked; the caller holds DeviceLock,
    // so no wake-up lands in a cycle's retry pauses.
    void WakeWorker();

    const Rules rules_;
    LinkTiming& timing_;
    MCriticalSection deviceLock_;
    HidDevice* device_ = nullptr;
    std::uint16_t featureLength_ = 0;
    Queue inQueue_;
    Queue outQueue_;
    StopSignal stopping_;
    std::atomic<bool> awaiting_{false}; // a status request went out, its report not yet taken
    std::atomic<bool> usable_{false}; // UsableDevice() is not null; written under DeviceLock
    std::atomic<std::uint64_t> failedTransfers_{0};
    OncePerKey shortReportsSaid_; // UI thread only
};
