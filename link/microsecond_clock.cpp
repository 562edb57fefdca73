#include "microsecond_clock.h"

#include <chrono>

namespace {

class SteadyCounter final : public PerformanceCounter {
public:
    std::int64_t Frequency() override
    {
        using Period = std::chrono::steady_clock::period;
        static_assert(Period::num == 1, "steady_clock ticks are assumed to be fractions of a second");
        return static_cast<std::int64_t>(Period::den);
    }
    std::int64_t Counter() override
    {
        return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    std::uint32_t TickCountMs() override
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
    }
};

} // namespace

PerformanceCounter& SteadyPerformanceCounter() noexcept
{
    static SteadyCounter counter;
    return counter;
}

double MicrosecondClock::Now()
{
    double factor = factor_.load(std::memory_order_relaxed);
    if (factor == 0.0) {
        const std::int64_t frequency = counter_.Frequency();
        if (frequency != 0) {
            factor = 1'000'000.0 / static_cast<double>(frequency);
            factor_.store(factor, std::memory_order_relaxed);
        }
    }
    if (factor != 0.0)
        return static_cast<double>(counter_.Counter()) * factor;
    return static_cast<double>(counter_.TickCountMs()) * 1000.0;
}

double NowMicroseconds()
{
    static MicrosecondClock clock(SteadyPerformanceCounter());
    return clock.Now();
}
