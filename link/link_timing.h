#pragma once

#include "stop_signal.h"

// The clock and the pauses of the link. The link takes the process-wide
// timing when it is made; tests install one that runs on a fake clock, so
// nothing has to sleep.
class LinkTiming {
public:
    virtual ~LinkTiming() = default;
    // Microseconds from an arbitrary origin.
    virtual double Now() = 0;
    // Waits ms milliseconds, or less once stop (when given) is set.
    virtual void Pause(int ms, const StopSignal* stop) = 0;
};

// NowMicroseconds() and real waits.
LinkTiming& SystemLinkTiming() noexcept;

// The timing a link made from now on uses. Install on the UI thread while no
// link exists; nullptr restores the system timing. Returns the previous one.
LinkTiming* SetLinkTiming(LinkTiming* timing) noexcept;
LinkTiming& CurrentLinkTiming() noexcept;
