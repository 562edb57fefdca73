// sotra-probe: tells a user whose monitor shows "--" what this computer sees
// of HID devices and of the sensor, and why a sensor cannot be used.
#include <csignal>
#include <iostream>
#include <string_view>
#include <thread>
#include <vector>

#include "hid_backend.h"
#include "platform_backend.h"
#include "probe_options.h"
#include "probe_run.h"
#include "program_entry.h"
#include "watch_printer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void RequestStop(int)
{
    g_stop = 1;
}

// Ctrl-C and SIGTERM end --watch. Without SA_RESTART, which std::signal
// sets, so that a write waiting on a full pipe returns EINTR and sees the
// stop instead of waiting on.
void CatchStopSignals()
{
#ifdef _WIN32
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
#else
    struct sigaction action { };
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = StartProgram(argc, argv);
    ProbeOptions options;
    std::string error;
    if (!ParseProbeOptions(ArgumentViews(args), options, error)) {
        std::cerr << BadCommandLineText("sotra-probe", error);
        return kProbeBadCommandLine;
    }
    if (options.Help) {
        std::cout << ProbeUsage();
        return 0;
    }
    if (options.Version) {
        std::cout << VersionLine("sotra-probe") << "\n";
        return 0;
    }

    if (options.Watch) {
        CatchStopSignals();
        constexpr int kSimulatedSensors = 3;
        // stdout, unbuffered: each line leaves whole at once.
        FdWatchOutput out(1, [] { return g_stop != 0; });
        const bool written = RunWatch(options.Simulate ? kSimulatedSensors : 0, options.IntervalSeconds,
            options.Format == ProbeOptions::WatchFormat::Csv ? ReadingFormat::Csv : ReadingFormat::JsonLines, out,
            std::cerr, [] { return g_stop != 0; });
        return written ? 0 : kProbeWriteFailed;
    }

    const std::unique_ptr<HidBackend> backend = MakePlatformBackend();
    if (!backend) {
        std::cout << "sotra-probe: HID devices cannot be listed on this system\n"
                  << "result: no sensor found\n";
        return kProbeNoSensor;
    }
    const ProbePause pause = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };
    return RunProbe(*backend, options, std::cout, pause);
}
