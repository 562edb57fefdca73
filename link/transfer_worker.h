#pragma once

#include <cstddef>
#include <cstdint>

#include "time_units.h"

class HidDevice;
class SensorLink;

// The worker's side of a sensor's link: paces itself in steps of at least
// 10 ms and alternates read and write cycles on the held device. A read cycle
// fetches the device's feature report and queues its record in InQueue when
// InQueue is empty and the marker is there; a write cycle sends one command
// from OutQueue. A failed transfer is tried up to ten times, 50 ms apart,
// with DeviceLock held throughout.
//
// TransferLoop runs one on the worker thread; tests and tools may run one on
// their own thread, with a link made without a worker.
class TransferWorker {
public:
    static constexpr std::uint32_t kCycleSpacingMs = 10;
    static constexpr int kIdlePauseMs = 5;
    static constexpr int kAttempts = 10;
    static constexpr int kRetryPauseMs = 50;
    // The longest sleep of a worker that sleeps until asked: every request
    // wakes it, so this only bounds the cost of a wake-up that never came.
    static constexpr int kAskedSleepMs = static_cast<int>(kMsPerSecond);

    explicit TransferWorker(SensorLink& link) noexcept : link_(link) { }

    // One turn of the loop: a cycle when 10 ms have passed since the last one
    // began, the link's idle pause otherwise. A link that sleeps until asked
    // sleeps while it has no work, and otherwise pauses just until the cycle
    // is due.
    void Turn();
    // One cycle, begun at now (milliseconds): a transfer of the current phase
    // if a usable device is held, then the phase flips.
    void Cycle(std::uint32_t now);

    bool ReadPhase() const noexcept { return readPhase_; }
    SensorLink& Link() const noexcept { return link_; }
    // The clock in milliseconds, wrapping at 2^32.
    std::uint32_t NowMs() const;

private:
    void ReadTransfer(HidDevice& device, std::size_t length);
    void WriteTransfer(HidDevice& device, std::size_t length);
    // The pause after a failed attempt; false when the link is stopping and no
    // further attempt should be made.
    bool PauseAfterFailure();

    SensorLink& link_;
    bool readPhase_ = true;
    std::uint32_t last_ = 0; // when the previous cycle began
};

// The worker thread's routine: link points to a SensorLink. Runs turns until
// the link is stopping, then returns 0; returns -1 at once without a link.
std::int32_t TransferLoop(void* link);
