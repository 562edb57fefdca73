#pragma once

#include <cstddef>

#include "base_cmd.h"
#include "critical_section.h"
#include "link_timing.h"
#include "ringed_queue.h"
#include "stop_signal.h"

class HidDevice;

// What a TransferWorker works on: one held device with its lock, its two
// queues and its stop flag. MJvUSB is one (through an adapter the worker
// makes); each sensor of a SensorFleet is another.
//
// The worker calls everything below under DeviceLock() except Timing() and
// Stopping(), which it calls without it.
class TransferEndpoint {
public:
    using Queue = RingedQueueT<sBaseCmd, sBaseCmd*>;

    virtual ~TransferEndpoint() = default;

    virtual MCriticalSection& DeviceLock() = 0;
    // The held device when its reports can carry a record, else null.
    virtual HidDevice* UsableDevice() = 0;
    // The held device's feature report length, report ID included.
    virtual std::size_t FeatureLength() = 0;
    virtual Queue& InQueue() = 0;
    virtual Queue& OutQueue() = 0;
    virtual StopSignal& Stopping() = 0;
    virtual LinkTiming& Timing() = 0;

    // Whether a read cycle should fetch a report now; the window's link reads
    // on every read cycle.
    virtual bool WantsRead() { return true; }
    // The worker's pause between cycles when none is due.
    virtual int IdlePauseMs() const;
    // A transfer failed on every attempt (reading: a read cycle's, else a
    // write cycle's). Called under DeviceLock().
    virtual void TransferGaveUp(bool /*reading*/) { }
};
