#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base_cmd.h"
#include "link_timing.h"
#include "log_capture.h"
#include "main_form.h"
#include "qt_hid_event_loop.h"
#include "simulated_backend.h"
#include "simulated_sensor.h"
#include "status_report.h"
#include "usb_link.h"

// The link's timing for window tests: the worker keeps its real clock and
// pace, but pauses on the UI thread (Disconnect's) return at once and are
// only counted, so no test thread sleeps.
class UiPauseCountingTiming final : public LinkTiming {
public:
    double Now() override { return SystemLinkTiming().Now(); }
    void Pause(int ms, const StopSignal* stop) override
    {
        if (stop)
            SystemLinkTiming().Pause(ms, stop);
        else
            UiPauses.fetch_add(1);
    }

    std::atomic<int> UiPauses{0};
};

// The main window on a simulated sensor through the real link and worker
// thread, with the Qt event loop as the HID event loop. The form's own timer
// is stopped: tests tick it by calling MainTimerTimer.
class FormRig {
public:
    FormRig();
    ~FormRig();
    FormRig(const FormRig&) = delete;
    FormRig& operator=(const FormRig&) = delete;

    MJvUSB* Link() const { return Form->UsbLink(); }
    // Plugs the sensor and waits until the link holds it.
    [[nodiscard]] bool PlugAndWaitHeld();
    // Unplugs the sensor and waits until the link has let it go.
    [[nodiscard]] bool UnplugAndWaitGone();
    // Waits until the worker has put a report into InQueue.
    [[nodiscard]] bool WaitForReport();
    // Replaces whatever InQueue holds by this record.
    void PutReport(const sBaseCmd& record);
    // OutQueue's records, oldest first, without taking them.
    std::vector<sBaseCmd> PendingCommands();

    UiPauseCountingTiming Timing;
    LogCapture Log;
    SimulatedBackend Backend;
    QtHidEventLoop Loop;
    std::shared_ptr<SimulatedSensor> Sensor = std::make_shared<SimulatedSensor>();
    std::unique_ptr<TMainForm> Form;

private:
    LinkTiming* previousTiming_;
};

// A status report as the sensor sends it, by default the simulated sensor's
// first one.
struct ReportFields : StatusReport {
    ReportFields(std::uint8_t hum = 45, std::uint8_t temp = 22, std::int8_t toffs = 0, std::uint8_t ton = 10,
        std::uint8_t toff = 50, std::uint8_t hon = 10, std::uint8_t hoff = 90, bool actLevel = true,
        bool levelOut = false, std::uint8_t dispTime = 5)
        : StatusReport{hum, temp, toffs, ton, toff, hon, hoff, actLevel, levelOut, dispTime}
    { }
};
// The record carrying it; another comId makes it a record of another kind.
// A report with a distinct value in every field but the readings and the
// output, which a test gives.
inline StatusReport DistinctReport(int temp, int hum, bool levelOn)
{
    StatusReport report;
    report.Temp = static_cast<std::uint8_t>(temp);
    report.Hum = static_cast<std::uint8_t>(hum);
    report.LevelOut = levelOn;
    report.Toffs = -2;
    report.DispTime = 6;
    report.Ton = 27;
    report.Toff = 19;
    report.Hon = 76;
    report.Hoff = 41;
    report.ActLevel = true;
    return report;
}

sBaseCmd MakeStatusReport(const StatusReport& fields, std::uint8_t comId = kComStatus);
