// Plugs and pulls a simulated sensor thousands of times while the link's real
// worker thread transfers, pulling it at every moment a user could: before
// the first transfer, between transfers, inside one, during the retries
// after failures, after a settings command; and plugs it now and then as a
// node the user may not open. Prints what the link and the process hold at
// the start and the end, which must be the same.
//
//   bench_storm [--cycles N]     (default 10000)
//
// Exits 0 when every cycle went as it should and the figures are flat, 1
// otherwise. Run it under AddressSanitizer (with LeakSanitizer) and
// ThreadSanitizer too.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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
#include "settings.h"
#include "simulated_backend.h"
#include "simulated_sensor.h"
#include "usb_link.h"

namespace {

const std::string kPath = "sim:sensor0";

// How the sensor leaves in one cycle.
enum class Pull { AtOnce, AfterARead, AfterSettings, InsideATransfer, DuringRetries, Refused, Count };

const char* PullName(Pull pull)
{
    switch (pull) {
    case Pull::AtOnce: return "at once";
    case Pull::AfterARead: return "after a read";
    case Pull::AfterSettings: return "after a settings command";
    case Pull::InsideATransfer: return "inside a transfer";
    case Pull::DuringRetries: return "during retries";
    case Pull::Refused: return "refused access";
    case Pull::Count: break;
    }
    return "?";
}

// Spins (yielding) until the condition holds; false after a deadline
// generous enough for a sanitizer on a busy machine.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class Storm {
public:
    Storm()
    {
        HidPlatform::Install(&counting_, &loop_);
        SetLinkTiming(&timing_);
    }
    ~Storm()
    {
        link_.reset();
        SetLinkTiming(nullptr);
        HidPlatform::Install(nullptr, nullptr);
    }
    Storm(const Storm&) = delete;
    Storm& operator=(const Storm&) = delete;

    // The sensor plugged in and held by a new link; false if it was not.
    bool Start()
    {
        sensor_ = std::make_shared<SimulatedSensor>(kPath);
        backend_.Plug(sensor_);
        link_ = std::make_unique<MJvUSB>(MJvUSB::WorkerMode::Thread);
        loop_.RunPending();
        return link_->IsConnected();
    }

    LinkFigures Figures() { return ReadLinkFigures(*link_, counting_); }

    // Pulls the held sensor the given way, checks the link let it go, and
    // plugs a new one in (as a user plugs the next); "" when all went well.
    std::string Cycle(Pull pull, int n)
    {
        MJvUSB& link = *link_;
        link.RequestStatus();
        switch (pull) {
        case Pull::AtOnce:
        case Pull::Refused: break;
        case Pull::AfterARead: {
            const int reads = sensor_->ReadCount();
            if (!WaitUntil([&] { return sensor_->ReadCount() > reads; }))
                return "the worker made no read";
            break;
        }
        case Pull::AfterSettings: {
            Settings settings;
            settings.Ton = static_cast<std::uint8_t>(n % 51);
            if (!link.QueueSettings(settings))
                return "no slot for the settings command";
            if (!WaitUntil([&] { return link.OutQueue().Count.load() == 0; }))
                return "the settings command was not sent";
            break;
        }
        case Pull::InsideATransfer:
            sensor_->OnNextTransfer([this] { backend_.Unplug(kPath); });
            if (!WaitUntil([&] { return loop_.PendingCount() > 0; }))
                return "the worker made no transfer";
            break;
        case Pull::DuringRetries: {
            const int reads = sensor_->ReadCount();
            sensor_->FailNextTransfers(1000);
            if (!WaitUntil([&] { return sensor_->ReadCount() > reads + 2; }))
                return "the worker did not retry";
            break;
        }
        case Pull::Count: break;
        }
        while (link.TakeRecord()) { }
        backend_.Unplug(kPath);
        loop_.RunPending();
        if (link.IsConnected() || link.Controller().Count() != 0 || counting_.OpenHandles() != 0)
            return "the pulled sensor is still held, listed or open";

        sensor_ = std::make_shared<SimulatedSensor>(kPath);
        if (pull == Pull::Refused) {
            backend_.DenyOpen(kPath, "Permission denied");
            backend_.Plug(sensor_);
            loop_.RunPending();
            const bool refused = !link.IsConnected() && link.Status().Availability == SensorAvailability::NoAccess;
            backend_.Unplug(kPath);
            loop_.RunPending();
            backend_.DenyOpen(kPath, {});
            if (!refused)
                return "a sensor the user may not open was held or not named as refused";
        }
        backend_.Plug(sensor_);
        loop_.RunPending();
        if (!link.IsConnected() || link.Controller().Count() != 1 || counting_.OpenHandles() != 1)
            return "the plugged sensor was not held";
        return {};
    }

private:
    ManualEventLoop loop_;
    SimulatedBackend backend_;
    CountingBackend counting_{backend_};
    RushedLinkTiming timing_;
    std::shared_ptr<SimulatedSensor> sensor_;
    std::unique_ptr<MJvUSB> link_;
};

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--cycles N]\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int cycles = 10000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            cycles = std::atoi(argv[++i]);
        else
            return Usage(argv[0]);
    }
    if (cycles <= 0)
        return Usage(argv[0]);

    Storm storm;
    if (!storm.Start()) {
        std::puts("FAILED: the simulated sensor was not held at the start");
        return 1;
    }
    // The first cycles of each kind make what the run keeps from then on
    // (the allocator's pools, the log's once-only texts): the start is
    // measured after them.
    const int kinds = static_cast<int>(Pull::Count);
    std::mt19937 random(20260101);
    int counts[static_cast<int>(Pull::Count)] = {};
    const auto started = std::chrono::steady_clock::now();
    LinkFigures start;
    for (int n = -kinds; n < cycles; ++n) {
        if (n == 0)
            start = storm.Figures();
        const Pull pull = n < 0 ? static_cast<Pull>(n + kinds) : static_cast<Pull>(random() % kinds);
        const std::string problem = storm.Cycle(pull, n);
        if (!problem.empty()) {
            std::printf("FAILED in cycle %d (pulled %s): %s\n", n, PullName(pull), problem.c_str());
            return 1;
        }
        if (n >= 0)
            ++counts[static_cast<int>(pull)];
    }
    const LinkFigures end = storm.Figures();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("%d plug/unplug cycles in %.1f s (%.0f per second); pulled:", cycles, seconds, cycles / seconds);
    for (int k = 0; k < kinds; ++k)
        std::printf("%s %s %d", k == 0 ? "" : ",", PullName(static_cast<Pull>(k)), counts[k]);
    std::puts("");
    PrintFigures("start:", start);
    PrintFigures("end:", end);
    return JudgeFlat(start, end, 16 * 1024, 512) ? 0 : 1;
}
