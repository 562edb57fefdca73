#pragma once

#include <atomic>
#include <cstdint>

// A high-resolution counter with its frequency, and a millisecond tick count
// to fall back on: what the microsecond clock reads.
class PerformanceCounter {
public:
    virtual ~PerformanceCounter() = default;
    // Counts per second; 0 when the counter cannot be used.
    virtual std::int64_t Frequency() = 0;
    virtual std::int64_t Counter() = 0;
    // Milliseconds, wrapping at 2^32.
    virtual std::uint32_t TickCountMs() = 0;
};

// The process's performance counter: std::chrono::steady_clock.
PerformanceCounter& SteadyPerformanceCounter() noexcept;

// Microseconds from an arbitrary origin. The counter's factor (microseconds
// per count) is worked out at the first call that finds a non-zero frequency
// and then kept; until then each call asks for the frequency again and falls
// back on the tick count.
class MicrosecondClock {
public:
    explicit MicrosecondClock(PerformanceCounter& counter) noexcept : counter_(counter) { }
    double Now();

private:
    PerformanceCounter& counter_;
    std::atomic<double> factor_{0.0}; // 0: not worked out yet
};

// The process-wide clock over SteadyPerformanceCounter().
double NowMicroseconds();
