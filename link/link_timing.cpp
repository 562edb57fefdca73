#include "link_timing.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "microsecond_clock.h"

namespace {

class SystemTiming final : public LinkTiming {
public:
    double Now() override { return NowMicroseconds(); }
    void Pause(int ms, const StopSignal* stop) override
    {
        const std::chrono::milliseconds time{ms};
        if (stop)
            stop->WaitFor(time);
        else
            std::this_thread::sleep_for(time);
    }
};

std::atomic<LinkTiming*> g_timing{nullptr};

} // namespace

LinkTiming& SystemLinkTiming() noexcept
{
    static SystemTiming timing;
    return timing;
}

LinkTiming* SetLinkTiming(LinkTiming* timing) noexcept
{
    return g_timing.exchange(timing);
}

LinkTiming& CurrentLinkTiming() noexcept
{
    LinkTiming* timing = g_timing.load();
    return timing ? *timing : SystemLinkTiming();
}
