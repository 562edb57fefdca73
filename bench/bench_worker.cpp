// Holds a simulated sensor through the link's real worker thread, with the
// real clock and pauses, for a while, queuing a status request every second
// as the window does, then prints the worker's CPU use and its transfer rate.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "hid_platform.h"
#include "link_timing.h"
#include "manual_event_loop.h"
#include "simulated_backend.h"
#include "simulated_sensor.h"
#include "usb_link.h"

namespace {

constexpr double kTargetPercent = 1.0;

std::int64_t ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The system timing, noting the CPU time of the thread that reads the clock:
// only the worker does, once a turn.
class CpuSamplingTiming final : public LinkTiming {
public:
    double Now() override
    {
        workerCpuNs_.store(ThreadCpuNs(), std::memory_order_relaxed);
        turns_.fetch_add(1, std::memory_order_relaxed);
        return SystemLinkTiming().Now();
    }
    void Pause(int ms, const StopSignal* stop) override { SystemLinkTiming().Pause(ms, stop); }

    std::int64_t WorkerCpuNs() const { return workerCpuNs_.load(std::memory_order_relaxed); }
    std::int64_t Turns() const { return turns_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> workerCpuNs_{0};
    std::atomic<std::int64_t> turns_{0};
};

// The window's tick: a status request when none waits, every report taken.
int Tick(MJvUSB& link)
{
    link.RequestStatus();
    int reports = 0;
    while (link.TakeRecord())
        ++reports;
    return reports;
}

int Usage(const char* program)
{
    std::fprintf(stderr,
        "usage: %s [--seconds N]\n"
        "Runs the link's worker on a simulated sensor for N seconds (default 30) and\n"
        "prints its CPU use; exits 2 when it is over %.0f %% of one core.\n",
        program, kTargetPercent);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            return Usage(argv[0]);
        }
    }
    if (seconds <= 0)
        return Usage(argv[0]);

    ManualEventLoop loop;
    SimulatedBackend backend;
    auto sensor = std::make_shared<SimulatedSensor>();
    backend.Plug(sensor);
    HidPlatform::Install(&backend, &loop);
    CpuSamplingTiming timing;
    SetLinkTiming(&timing);

    const auto start = std::chrono::steady_clock::now();
    auto link = std::make_unique<MJvUSB>();
    loop.RunPending();
    if (!link->IsConnected()) {
        std::fprintf(stderr, "the simulated sensor was not taken\n");
        return 1;
    }

    int reports = 0;
    for (int tick = 1; tick <= seconds; ++tick) {
        std::this_thread::sleep_until(start + std::chrono::seconds(tick));
        loop.RunPending();
        reports += Tick(*link);
    }
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = static_cast<double>(timing.WorkerCpuNs()) / 1e6;
    const std::int64_t turns = timing.Turns();
    const int reads = sensor->ReadCount();
    const int writes = sensor->WriteCount();
    link.reset();
    SetLinkTiming(nullptr);
    HidPlatform::Install(nullptr, nullptr);

    const double percent = cpuMs / (wallS * 1000.0) * 100.0;
    std::printf("run:          %.1f s\n", wallS);
    std::printf("worker CPU:   %.1f ms = %.3f %% of one core (target under %.0f %%)\n", cpuMs, percent, kTargetPercent);
    std::printf("loop turns:   %.1f per second\n", static_cast<double>(turns) / wallS);
    std::printf("reads:        %.1f per second\n", reads / wallS);
    std::printf("writes:       %.1f per second\n", writes / wallS);
    std::printf("reports:      %d taken by the ticks\n", reports);
    return percent < kTargetPercent ? 0 : 2;
}
