#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "link_timing.h"

// A clock for a link with its real worker thread, for tests and benches: each
// pause moves the clock on at once and yields, so the worker runs flat out
// without sleeping and a run is bounded by the CPU, not the cadence.
class RushedLinkTiming final : public LinkTiming {
public:
    double Now() override { return static_cast<double>(nowUs_.load()); }
    void Pause(int ms, const StopSignal*) override
    {
        nowUs_.fetch_add(static_cast<std::int64_t>(ms) * 1000);
        std::this_thread::yield();
    }

private:
    std::atomic<std::int64_t> nowUs_{0};
};
