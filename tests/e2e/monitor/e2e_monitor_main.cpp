// sotra-e2e-monitor: the monitor's end-to-end scenarios, run inside the e2e
// guest (tests/e2e/run-e2e.sh) against emulated sensors on a real kernel
// USB HID stack: the real window on the real hidapi backend and udev watch.
//
//   sotra-e2e-monitor --sensor SOCKET --second SOCKET
//   sotra-e2e-monitor --scenario access --sensor SOCKET --access-request FILE --access-granted FILE
//   sotra-e2e-monitor --scenario long-use --sensor SOCKET --second SOCKET [--cycles N]
//   sotra-e2e-monitor --scenario refused-ticks --sensor SOCKET
//
// Prints one PASS/FAIL line per scenario on stdout; exits 0 when all passed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hid_backend.h"
#include "hid_platform_installation.h"
#include "log_routing.h"
#include "long_use_scenarios.h"
#include "m_string.h"
#include "monitor_scenarios.h"
#include "platform_backend.h"
#include "qt_hid_event_loop.h"
#include "qt_log_capture.h"
#include "recording_application.h"
#include "sensor_remote.h"

namespace {

struct Arguments {
    std::string Scenario = "all";
    std::string Sensor;
    std::string Second;
    std::string AccessRequest;
    std::string AccessGranted;
    int Cycles = 100;
};

bool Parse(int argc, char** argv, Arguments& a)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--scenario")
            a.Scenario = value;
        else if (name == "--sensor")
            a.Sensor = value;
        else if (name == "--second")
            a.Second = value;
        else if (name == "--access-request")
            a.AccessRequest = value;
        else if (name == "--access-granted")
            a.AccessGranted = value;
        else if (name == "--cycles")
            a.Cycles = std::atoi(value.c_str());
        else
            return false;
    }
    if (argc % 2 == 0 || a.Sensor.empty())
        return false;
    if (a.Scenario == "all" || a.Scenario == "long-use")
        return !a.Second.empty() && a.Cycles > 0;
    if (a.Scenario == "refused-ticks")
        return true;
    return a.Scenario == "access" && !a.AccessRequest.empty() && !a.AccessGranted.empty();
}

} // namespace

int main(int argc, char** argv)
{
    SetUpLocaleOnce();
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::fputs(
            "usage: sotra-e2e-monitor --sensor SOCKET --second SOCKET\n"
            "       sotra-e2e-monitor --scenario access --sensor SOCKET --access-request FILE --access-granted FILE\n"
            "       sotra-e2e-monitor --scenario long-use --sensor SOCKET --second SOCKET [--cycles N]\n"
            "       sotra-e2e-monitor --scenario refused-ticks --sensor SOCKET\n",
            stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    RecordingApplication app(argc, argv);
    InstallLogRouting();
    QtLogCapture log;
    const std::unique_ptr<HidBackend> backend = MakePlatformBackend();
    if (!backend) {
        std::puts("FAIL 2-8 the monitor scenarios: no HID backend on this system");
        return 1;
    }
    QtHidEventLoop loop;
    HidPlatformInstallation platform(*backend, loop); // for the windows made meanwhile

    SensorRemote sensor1("sensor1", args.Sensor);
    SensorRemote sensor2("sensor2", args.Second.empty() ? args.Sensor : args.Second);
    MonitorScenarioContext context{app, log, sensor1, sensor2};

    bool passed = true;
    if (args.Scenario == "access") {
        passed = MonitorScenarios::AccessForOrdinaryUser(context, args.AccessRequest, args.AccessGranted);
    } else if (args.Scenario == "long-use") {
        passed &= LongUseScenarios::ReplugCycles(context, args.Cycles);
        passed &= LongUseScenarios::PullingTheHeldOfTwo(context);
    } else if (args.Scenario == "refused-ticks") {
        passed = LongUseScenarios::TicksWhileRefused(context);
    } else {
        passed &= MonitorScenarios::PresentAtStart(context);
        passed &= MonitorScenarios::SettingsReachTheSensor(context);
        passed &= MonitorScenarios::UnplugAndReplug(context);
        passed &= MonitorScenarios::LookAlikesAndASecondSensor(context);
        passed &= MonitorScenarios::StalledTransfers(context);
        passed &= MonitorScenarios::ReportWithoutMarker(context);
    }
    return passed ? 0 : 1;
}
