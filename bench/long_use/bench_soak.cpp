// Holds a simulated sensor through the link's real worker thread for a long
// run at the real cadence: the window's tick every second (a status request
// when none waits, every report taken), now and then a settings command, and
// bursts of failing transfers that the worker's retries must ride out.
// Checks that every settings command and status request reached the sensor
// exactly once and in order, prints what the link and the process hold at
// the start and the end (which must be the same) and the worker's CPU.
//
//   bench_soak [--minutes N] [--fast]     (default 60 minutes)
//
// --fast runs on a clock that moves by the link's own pauses and the
// window's ticks, so an hour takes seconds; without it the run takes the
// real time. Exits 0 when nothing was lost, sent twice or leaked, 1
// otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "base_cmd.h"
#include "bench_timings.h"
#include "counting_backend.h"
#include "hid_platform.h"
#include "link_figures.h"
#include "manual_event_loop.h"
#include "process_figures.h"
#include "settings.h"
#include "simulated_backend.h"
#include "simulated_sensor.h"
#include "time_units.h"
#include "transfer_worker.h"
#include "usb_link.h"

namespace {

constexpr int kTickMs = 1000;
constexpr int kSettingsOneIn = 20; // ticks
constexpr int kFailureOneIn = 10; // ticks
// Fewer failures in a row than the worker's attempts: a command must get
// through every burst, so a lost one is the link's fault.
constexpr int kLongestBurst = TransferWorker::kAttempts - 1;

// The settings of the nth command: each command of a run differs from the
// others, so one arriving twice or out of turn is seen.
Settings NthSettings(int n)
{
    Settings s;
    s.Ton = static_cast<std::uint8_t>(n % 51);
    s.Toff = static_cast<std::uint8_t>((n / 51) % 51);
    s.Hon = static_cast<std::uint8_t>((n / 2601) % 100);
    s.Hoff = 90;
    s.DispTime = static_cast<std::uint8_t>(1 + n % 10);
    s.Toffs = static_cast<std::int8_t>(n % 11 - 5);
    s.ActLevel = n % 2 == 0;
    return s;
}

struct Tally {
    int Ticks = 0;
    int TicksWithReport = 0;
    int StatusQueued = 0;
    int StatusReceived = 0;
    int SettingsQueued = 0;
    int SettingsReceived = 0;
    int Bursts = 0;
    int FailedTransfers = 0;
    std::deque<Settings> InFlight; // queued, not yet received
    std::string Problem; // the first
};

class Soak {
public:
    explicit Soak(bool fast) : fast_(fast)
    {
        HidPlatform::Install(&counting_, &loop_);
        SetLinkTiming(fast_ ? static_cast<LinkTiming*>(&paced_) : nullptr);
        sensor_ = std::make_shared<SimulatedSensor>();
        backend_.Plug(sensor_);
        link_ = std::make_unique<MJvUSB>(MJvUSB::WorkerMode::Thread);
        loop_.RunPending();
        worker_ = link_->Threads().ThreadList.Count > 0 ? link_->Threads().ThreadList.Items[0]->Handle.native_handle()
                                                        : std::thread::native_handle_type{};
    }
    ~Soak()
    {
        paced_.Release();
        link_.reset();
        SetLinkTiming(nullptr);
        HidPlatform::Install(nullptr, nullptr);
    }
    Soak(const Soak&) = delete;
    Soak& operator=(const Soak&) = delete;

    bool Held() const { return link_->IsConnected(); }
    LinkFigures Figures() { return ReadLinkFigures(*link_, counting_); }
    std::int64_t WorkerCpuNs() const { return ThreadCpuNs(worker_); }
    const Tally& Counts() const { return tally_; }

    // Runs ticks until the given tick, the window's own work on each.
    void RunUntilTick(int last, bool quiet)
    {
        const auto origin = std::chrono::steady_clock::now();
        const int first = tally_.Ticks + 1;
        for (int tick = first; tick <= last; ++tick) {
            if (fast_)
                paced_.AwaitTickDue();
            else
                std::this_thread::sleep_until(origin + std::chrono::milliseconds(kTickMs * (tick - first + 1)));
            Tick(quiet);
            if (fast_)
                paced_.TickMade(kTickMs);
        }
    }

    // Gives the worker the time up to the next tick to send what the last
    // one queued.
    void Settle()
    {
        if (fast_)
            paced_.AwaitTickDue();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
    }

    // Every command queued has arrived and nothing else did; the counts match.
    bool Accounted()
    {
        Collect();
        Tally& t = tally_;
        if (t.Problem.empty() && !t.InFlight.empty())
            t.Problem = std::to_string(t.InFlight.size()) + " settings commands never arrived";
        if (t.Problem.empty() && t.StatusReceived != t.StatusQueued)
            t.Problem = std::to_string(t.StatusQueued) + " status requests queued, " +
                std::to_string(t.StatusReceived) + " arrived";
        return t.Problem.empty();
    }

private:
    // One tick of the window: what arrived since the last is checked, a
    // status request queued when none waits, now and then the user's
    // settings, every report taken; now and then the sensor starts failing.
    void Tick(bool quiet)
    {
        Tally& t = tally_;
        ++t.Ticks;
        loop_.RunPending();
        Collect();
        bool report = false;
        while (const auto record = link_->TakeRecord()) {
            if (!record->Status && t.Problem.empty())
                t.Problem = "a record that is no status report reached the window";
            report = true;
        }
        t.TicksWithReport += report ? 1 : 0;
        if (!quiet && random_() % kSettingsOneIn == 0) {
            const Settings settings = NthSettings(t.SettingsQueued);
            if (link_->QueueSettings(settings)) {
                t.InFlight.push_back(settings);
                ++t.SettingsQueued;
            }
        }
        if (link_->RequestStatus())
            ++t.StatusQueued;
        if (!quiet && random_() % kFailureOneIn == 0) {
            const int burst = 1 + static_cast<int>(random_() % kLongestBurst);
            sensor_->FailNextTransfers(burst);
            ++t.Bursts;
            t.FailedTransfers += burst;
        }
    }

    // Matches what the sensor received with what the window queued.
    void Collect()
    {
        Tally& t = tally_;
        for (const sBaseCmd& command : sensor_->TakeReceivedCommands()) {
            if (command.ComID == kComStatus) {
                ++t.StatusReceived;
            } else if (command.ComID == kComSettings) {
                ++t.SettingsReceived;
                if (t.InFlight.empty() || !(DecodeSettingsCommand(command) == t.InFlight.front())) {
                    if (t.Problem.empty())
                        t.Problem = "settings command " + std::to_string(t.SettingsReceived) +
                            (t.InFlight.empty() ? " arrived unasked (sent twice?)" : " arrived out of turn");
                } else {
                    t.InFlight.pop_front();
                }
            } else if (t.Problem.empty()) {
                t.Problem = "the sensor received a command with ComID " + std::to_string(command.ComID);
            }
        }
    }

    const bool fast_;
    ManualEventLoop loop_;
    SimulatedBackend backend_;
    CountingBackend counting_{backend_};
    PacedTiming paced_{TransferWorker::kIdlePauseMs};
    std::shared_ptr<SimulatedSensor> sensor_;
    std::unique_ptr<MJvUSB> link_;
    std::thread::native_handle_type worker_{};
    std::mt19937 random_{20260102};
    Tally tally_;
};

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--minutes N] [--fast]\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int minutes = 60;
    bool fast = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc)
            minutes = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--fast") == 0)
            fast = true;
        else
            return Usage(argv[0]);
    }
    if (minutes <= 0)
        return Usage(argv[0]);

    Soak soak(fast);
    if (!soak.Held()) {
        std::puts("FAILED: the simulated sensor was not held at the start");
        return 1;
    }
    // The first minute makes what the run keeps from then on; the start is
    // measured after it.
    constexpr int kWarmUpTicks = 60;
    const int ticks = minutes * 60;
    soak.RunUntilTick(kWarmUpTicks, false);
    const LinkFigures start = soak.Figures();
    const std::int64_t cpuStart = soak.WorkerCpuNs();
    const auto wallStart = std::chrono::steady_clock::now();
    soak.RunUntilTick(kWarmUpTicks + ticks, false);
    const std::int64_t cpuEnd = soak.WorkerCpuNs();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // Quiet ticks let the last commands go out before the count.
    soak.RunUntilTick(kWarmUpTicks + ticks + 3, true);
    soak.Settle();
    const LinkFigures end = soak.Figures();
    const bool accounted = soak.Accounted();

    const Tally& t = soak.Counts();
    const double cpuMs = static_cast<double>(cpuEnd - cpuStart) / 1e6;
    std::printf("%d minutes of ticks %s, taking %.1f s\n", minutes, fast ? "on the fast clock" : "in real time", wall);
    std::printf("ticks %d, with a report %d; status requests queued %d, received %d; settings commands queued %d, "
                "received %d; failure bursts %d (%d failed transfers)\n",
        t.Ticks, t.TicksWithReport, t.StatusQueued, t.StatusReceived, t.SettingsQueued, t.SettingsReceived, t.Bursts,
        t.FailedTransfers);
    if (fast) {
        // No real sleeps on this clock: the figure leaves out what waking
        // from them costs, which the real-time run counts.
        std::printf("worker CPU: %.1f ms for %d simulated minutes (%.3f %% of one core; the link's own work, "
                    "without the cost of waking from its pauses)\n",
            cpuMs, minutes, cpuMs / (minutes * static_cast<double>(kMsPerMinute)) * 100.0);
    } else {
        std::printf(
            "worker CPU: %.1f ms over %.1f s = %.3f %% of one core\n", cpuMs, wall, cpuMs / (wall * 1000.0) * 100.0);
    }
    PrintFigures("start:", start);
    PrintFigures("end:", end);
    bool passed = JudgeFlat(start, end, 16 * 1024, 512);
    if (!accounted) {
        std::printf("FAILED: %s\n", t.Problem.c_str());
        passed = false;
    } else {
        std::puts("every settings command and status request arrived once, in order");
    }
    return passed ? 0 : 1;
}
