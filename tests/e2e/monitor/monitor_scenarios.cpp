#include "monitor_scenarios.h"

#include <array>
#include <cmath>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QTest>

#include "main_form.h"
#include "monitor_under_test.h"
#include "qt_log_capture.h"
#include "recording_application.h"
#include "scenario_report.h"
#include "scenario_steps.h"
#include "sensor_remote.h"
#include "sensor_status.h"
#include "time_units.h"
#include "usb_link.h"

namespace MonitorScenarios {

using ScenarioSteps::IsOnNode;
using ScenarioSteps::kManufacturer;
using ScenarioSteps::kProduct;
using ScenarioSteps::PrepareSensors;
using ScenarioSteps::Quoted;
using ScenarioSteps::RunScenario;
using ScenarioSteps::ShowsNoReading;
using ScenarioSteps::WaitForNode;

namespace {

const QString kReadError = QStringLiteral("RXRXRXRXRXRXRXR\r\nError occured while READING data from the device!");
constexpr int kMarker = 0xAB;

// Bounds of the waits, generous for a guest without hardware virtualisation.
constexpr int kPlugMs = 20000; // a plug or unplug reaching the window
constexpr int kDeviceMs = 15000; // the kernel making or removing a node
constexpr int kSensorMs = 5000; // the emulator seeing a request

using Status = std::map<std::string, std::string>;

int StatusNumber(const Status& status, const std::string& name)
{
    const auto found = status.find(name);
    return found == status.end() ? -1000 : std::stoi(found->second);
}

// Where the window differs from what the sensor reports; empty when it shows
// the report: readings, LED and all seven settings.
std::string Mismatch(MonitorUnderTest& m, const Status& s)
{
    TMainForm& f = m.Form();
    std::string d;
    const auto same = [&](const char* what, double shown, int reported) {
        if (std::lround(shown) != reported)
            d += std::string(what) + " " + std::to_string(std::lround(shown)) + " (sensor " + std::to_string(reported) +
                ") ";
    };
    if (m.Temp() != QString::number(StatusNumber(s, "temp")))
        d += "temperature " + Quoted(m.Temp()) + " ";
    if (m.Hum() != QString::number(StatusNumber(s, "hum")))
        d += "humidity " + Quoted(m.Hum()) + " ";
    if (f.LevelOutLED->status() != (StatusNumber(s, "levelout") != 0))
        d += "LED ";
    same("ToffsEdit", f.ToffsEdit->value(), StatusNumber(s, "toffs"));
    same("DispTimeEdit", f.DispTimeEdit->value(), StatusNumber(s, "disptime"));
    same("TonEdit", f.TonEdit->value(), StatusNumber(s, "ton"));
    same("ToffEdit", f.ToffEdit->value(), StatusNumber(s, "toff"));
    same("HonEdit", f.HonEdit->value(), StatusNumber(s, "hon"));
    same("HoffEdit", f.HoffEdit->value(), StatusNumber(s, "hoff"));
    if (f.ActLevelCB->isChecked() != (StatusNumber(s, "actlevel") != 0))
        d += "ActLevelCB ";
    return d;
}

std::function<bool(const QtLogCapture::Line&)> LinkLine(const std::string& text)
{
    const QString wanted = QString::fromStdString(text);
    return [wanted](const QtLogCapture::Line& line) { return line.Category == "sotra.link" && line.Text == wanted; };
}

bool IsReadError(const QtLogCapture::Line& line)
{
    return line.Category == "sotra.link" && line.Type == QtWarningMsg && line.Text == kReadError;
}

// Starts the window and waits until it holds the sensor and shows its
// report; false (with the problem recorded) otherwise.
bool StartShowingSensor1(MonitorScenarioContext& c, MonitorUnderTest& m, ScenarioReport& r)
{
    if (!r.Check(m.WaitUntil([&] { return m.IsHeld(); }, kPlugMs), "the sensor was not held after start"))
        return false;
    const Status s = c.Sensor1.Status();
    return r.Check(m.TickUntil([&] { return Mismatch(m, s).empty(); }, 3),
        "the window does not show the sensor's report: " + Mismatch(m, s));
}

} // namespace

bool PresentAtStart(MonitorScenarioContext& c)
{
    return RunScenario(c, "2",
        "sensor present at start: within two ticks the displays show its temperature and humidity, the LED its LEVEL "
        "state, the edits its settings",
        [&](ScenarioReport& r) {
            PrepareSensors(c, r);
            // Values unlike the window's initial ones; the LEVEL output is on
            // (active low and idle) while the initial LED is off.
            c.Sensor1.Set("temp", 21);
            c.Sensor1.Set("hum", 48);
            const Status s = c.Sensor1.Status();
            const std::size_t mark = c.Log.Mark();
            MonitorUnderTest m;
            r.Check(m.Temp() == "--" && m.Hum() == "--", "the displays do not start at \"--\"");
            if (!r.Check(m.WaitUntil([&] { return m.IsHeld(); }, kPlugMs), "the sensor was not held after start"))
                return;
            r.Check(IsOnNode(m.HeldPath(), s.at("hidraw")),
                "held " + m.HeldPath() + ", not the sensor's node " + s.at("hidraw"));
            const bool shown = m.TickUntil([&] { return Mismatch(m, s).empty(); }, 2);
            r.Check(shown, "after two ticks: " + Mismatch(m, s));
            r.Check(m.Form().SettingsGB->isEnabled(), "settings disabled while the sensor is held");
            r.Check(c.Log.CountSince(mark, LinkLine("DeviceArrival " + kProduct)) >= 1,
                "no \"DeviceArrival Sotra Sens\" line");
            r.Check(c.Log.CountSince(mark, LinkLine("Enumerate have found " + kProduct)) >= 1,
                "no \"Enumerate have found Sotra Sens\" line");
        });
}

bool SettingsReachTheSensor(MonitorScenarioContext& c)
{
    return RunScenario(c, "3",
        "a setting changed in the window reaches the sensor as one settings command with the right bytes (offset -5 as "
        "0xFB), and the next report shows it back",
        [&](ScenarioReport& r) {
            PrepareSensors(c, r);
            c.Sensor1.Set("temp", 24);
            c.Sensor1.Set("hum", 50);
            MonitorUnderTest m;
            if (!StartShowingSensor1(c, m, r))
                return;
            TMainForm& f = m.Form();

            // As the user would: steps of the spin edits and a click on the box.
            for (int i = 0; i < 20 && f.ToffsEdit->value() > -5; ++i)
                f.ToffsEdit->stepBy(-1);
            for (int i = 0; i < 3; ++i)
                f.TonEdit->stepBy(1);
            for (int i = 0; i < 2; ++i)
                f.HoffEdit->stepBy(-1);
            f.DispTimeEdit->stepBy(1);
            const bool wasChecked = f.ActLevelCB->isChecked();
            QTest::mouseClick(f.ActLevelCB, Qt::LeftButton);
            r.Check(f.ActLevelCB->isChecked() != wasChecked, "the click did not toggle ActLevelCB");
            r.Check(f.SettingsDirty, "the steps did not mark the settings changed");
            r.Check(std::lround(f.ToffsEdit->value()) == -5, "ToffsEdit did not reach -5");

            const auto byteOf = [](double v) {
                return static_cast<int>(static_cast<unsigned>(std::lround(v)) & 0xFFu);
            };
            std::map<int, int> expected{{0, 3}, {1, byteOf(f.TonEdit->value())}, {2, byteOf(f.ToffEdit->value())},
                {3, 0xFB}, {4, byteOf(f.HonEdit->value())}, {5, byteOf(f.HoffEdit->value())},
                {6, f.ActLevelCB->isChecked() ? 1 : 0}, {7, byteOf(f.DispTimeEdit->value())}, {31, kMarker}};
            const int commandsBefore = c.Sensor1.Number("settings_commands");
            m.Tick();
            r.Check(!f.SettingsDirty, "the tick did not queue the settings");
            const bool arrived =
                m.WaitUntil([&] { return c.Sensor1.Number("settings_commands") > commandsBefore; }, kSensorMs);
            if (!r.Check(arrived, "no settings command reached the sensor"))
                return;
            const std::vector<int> bytes = c.Sensor1.LastSettingsCommand();
            if (r.Check(bytes.size() == 32, "the sensor kept no whole settings command")) {
                for (const auto& [at, value] : expected) {
                    r.Check(bytes[static_cast<std::size_t>(at)] == value,
                        "settings byte " + std::to_string(at) + " is " +
                            std::to_string(bytes[static_cast<std::size_t>(at)]) + ", want " + std::to_string(value));
                }
            }

            const Status s = c.Sensor1.Status();
            r.Check(s.at("report").substr(6, 2) == "fb", "the sensor's report does not carry 0xFB in byte 3");
            r.Check(m.TickUntil([&] { return Mismatch(m, s).empty(); }, 3),
                "the next reports do not show the settings back: " + Mismatch(m, s));
            r.Check(
                c.Sensor1.Number("settings_commands") == commandsBefore + 1, "more than one settings command was sent");
        });
}

bool UnplugAndReplug(MonitorScenarioContext& c)
{
    return RunScenario(c, "4",
        "unplug shows \"--\" and disables the settings at the next tick; replug, a quick remove/add and a remove/add "
        "onto a new hidraw node each bring the readings back",
        [&](ScenarioReport& r) {
            PrepareSensors(c, r);
            c.Sensor1.Set("temp", 24);
            c.Sensor1.Set("hum", 41);
            MonitorUnderTest m;
            if (!StartShowingSensor1(c, m, r))
                return;
            const std::string firstNode = m.HeldPath();
            const auto held = [&] { return m.IsHeld(); };
            const auto notHeld = [&] { return !m.IsHeld(); };

            r.Step("unplug");
            c.Sensor1.Unplug();
            if (!r.Check(m.WaitUntil(notHeld, kPlugMs), "the window kept holding the unplugged sensor"))
                return;
            m.Tick();
            r.Check(ShowsNoReading(m),
                "after unplugging the tick shows " + Quoted(m.Temp()) + "/" + Quoted(m.Hum()) +
                    (m.Form().SettingsGB->isEnabled() ? " with settings enabled" : ""));

            r.Step("replug");
            c.Sensor1.Set("temp", 26);
            c.Sensor1.Plug();
            if (!r.Check(m.WaitUntil(held, kPlugMs), "the replugged sensor was not held"))
                return;
            r.Check(
                m.TickUntil([&] { return m.Temp() == "26"; }, 3), "no reading after the replug: " + Quoted(m.Temp()));
            r.Check(m.Form().SettingsGB->isEnabled(), "settings still disabled after the replug");

            r.Step("quick remove/add");
            c.Sensor1.Set("temp", 31);
            c.Sensor1.Replug();
            const bool back = m.WaitUntil(
                [&] {
                    const std::string node = c.Sensor1.HidrawNode();
                    return IsOnNode(m.HeldPath(), node);
                },
                kPlugMs);
            r.Check(back, "the sensor was not held again after a quick remove/add");
            r.Check(m.TickUntil([&] { return m.Temp() == "31"; }, 4),
                "no reading after a quick remove/add: " + Quoted(m.Temp()));

            r.Step("remove/add onto a new node");
            c.Sensor1.Unplug();
            if (!r.Check(m.WaitUntil(notHeld, kPlugMs), "the window kept holding the unplugged sensor"))
                return;
            // A look-alike takes the freed node, so the sensor comes back on
            // another one.
            c.Sensor2.SetStrings(kManufacturer, "Sotra Spare");
            c.Sensor2.Plug();
            r.Check(WaitForNode(&m, c.Sensor2, true), "the look-alike got no node");
            c.Sensor1.Set("temp", 29);
            c.Sensor1.Plug();
            if (!r.Check(m.WaitUntil(held, kPlugMs), "the sensor on a new node was not held"))
                return;
            const std::string newNode = c.Sensor1.HidrawNode();
            r.Check(!IsOnNode(firstNode, newNode) && IsOnNode(m.HeldPath(), newNode),
                "held " + m.HeldPath() + " after the move from " + firstNode + " to " + newNode);
            r.Check(
                m.TickUntil([&] { return m.Temp() == "29"; }, 3), "no reading from the new node: " + Quoted(m.Temp()));
            c.Sensor2.Unplug();
        });
}

bool LookAlikesAndASecondSensor(MonitorScenarioContext& c)
{
    return RunScenario(c, "5",
        "look-alikes with the sensor's IDs but other strings (case, trailing blank) are never held; a second sensor "
        "leaves the held one held, also when it is unplugged",
        [&](ScenarioReport& r) {
            PrepareSensors(c, r);
            c.Sensor1.Unplug();
            r.Check(WaitForNode(nullptr, c.Sensor1, false), "sensor1's node did not go");
            MonitorUnderTest m;
            m.Tick();
            r.Check(ShowsNoReading(m), "without a sensor the tick does not show \"--\" with the settings disabled");

            const std::array<std::pair<std::string, std::string>, 4> lookAlikes{{
                {"Morvena", kProduct},
                {"morvena ", kProduct},
                {kManufacturer, "Sotra Sens "},
                {kManufacturer, "sotra sens"},
            }};
            for (const auto& lookAlike : lookAlikes) {
                // Copies, not structured bindings: lambdas below capture them.
                const std::string manufacturer = lookAlike.first;
                const std::string product = lookAlike.second;
                const std::string name = "\"" + manufacturer + "\"/\"" + product + "\"";
                r.Step("look-alike " + name);
                const std::size_t mark = c.Log.Mark();
                c.Sensor2.SetStrings(manufacturer, product);
                c.Sensor2.Plug();
                const bool arrived = m.WaitUntil(
                    [&] { return c.Log.CountSince(mark, LinkLine("DeviceArrival " + product)) > 0; }, kPlugMs);
                r.Check(arrived, "the window did not see the look-alike " + name + " arrive");
                m.Tick();
                r.Check(!m.IsHeld() && ShowsNoReading(m), "the look-alike " + name + " was held");
                c.Sensor2.Unplug();
                r.Check(m.WaitUntil(
                            [&] { return c.Log.CountSince(mark, LinkLine("DeviceUnplug " + product)) > 0; }, kPlugMs),
                    "the window did not see the look-alike " + name + " go");
            }
            c.Sensor2.SetStrings(kManufacturer, kProduct);

            r.Step("second sensor");
            c.Sensor1.Set("temp", 24);
            c.Sensor2.Set("temp", 35);
            c.Sensor1.Plug();
            if (!r.Check(m.WaitUntil([&] { return m.IsHeld(); }, kPlugMs), "the sensor was not held"))
                return;
            const std::string first = m.HeldPath();
            r.Check(
                m.TickUntil([&] { return m.Temp() == "24"; }, 3), "no reading from the sensor: " + Quoted(m.Temp()));

            std::size_t mark = c.Log.Mark();
            c.Sensor2.Plug();
            r.Check(
                m.WaitUntil([&] { return c.Log.CountSince(mark, LinkLine("DeviceArrival " + kProduct)) > 0; }, kPlugMs),
                "the window did not see the second sensor arrive");
            for (int tick = 0; tick < 3; ++tick) {
                m.Tick();
                r.Check(m.HeldPath() == first && m.Temp() == "24",
                    "with a second sensor: held " + m.HeldPath() + " showing " + Quoted(m.Temp()) + ", want " + first +
                        " showing 24");
            }

            mark = c.Log.Mark();
            c.Sensor2.Unplug();
            r.Check(
                m.WaitUntil([&] { return c.Log.CountSince(mark, LinkLine("DeviceUnplug " + kProduct)) > 0; }, kPlugMs),
                "the window did not see the second sensor go");
            r.Check(m.IsHeld() && m.HeldPath() == first, "unplugging the second sensor let go of the held one");
            c.Sensor1.Set("temp", 26);
            r.Check(m.TickUntil([&] { return m.Temp() == "26"; }, 3),
                "readings stopped after the second sensor went: " + Quoted(m.Temp()));
        });
}

bool StalledTransfers(MonitorScenarioContext& c)
{
    return RunScenario(c, "6",
        "ten stalled reads in a row log the read error once as a sotra.link warning and the window recovers; nine log "
        "nothing",
        [&](ScenarioReport& r) {
            PrepareSensors(c, r);
            c.Sensor1.Set("temp", 24);
            MonitorUnderTest m;
            if (!StartShowingSensor1(c, m, r))
                return;

            for (const int stalls : {9, 10}) {
                const std::string label = std::to_string(stalls) + " stalls";
                r.Step(label);
                const std::size_t mark = c.Log.Mark();
                const int stalledBefore = c.Sensor1.Number("stalled_gets");
                const int temp = stalls == 9 ? 28 : 29;
                // Stall first: every report that shows the new reading was read
                // after the stalls.
                c.Sensor1.StallNextGets(stalls);
                c.Sensor1.Set("temp", temp);
                r.Check(m.TickUntil([&] { return m.Temp() == QString::number(temp); }, 6),
                    label + ": the window did not recover, it shows " + Quoted(m.Temp()));
                r.Check(c.Sensor1.Number("stalled_gets") - stalledBefore == stalls,
                    label + ": the sensor stalled " + std::to_string(c.Sensor1.Number("stalled_gets") - stalledBefore) +
                        " reads");
                const int errors = c.Log.CountSince(mark, IsReadError);
                const int wanted = stalls == 10 ? 1 : 0;
                r.Check(errors == wanted,
                    label + ": " + std::to_string(errors) + " read error lines, want " + std::to_string(wanted));
            }
        });
}

bool ReportWithoutMarker(MonitorScenarioContext& c)
{
    return RunScenario(c, "7", "a report without the marker is never shown", [&](ScenarioReport& r) {
        PrepareSensors(c, r);
        c.Sensor1.Set("temp", 24);
        MonitorUnderTest m;
        if (!StartShowingSensor1(c, m, r))
            return;

        c.Sensor1.Set("marker", 0);
        c.Sensor1.Set("temp", 33);
        for (int tick = 0; tick < 3; ++tick) {
            const int readsBefore = c.Sensor1.Number("gets");
            m.Tick();
            // The worker keeps reading while InQueue is empty: let it read
            // a few unmarked reports before the next tick.
            r.Check(m.WaitUntil([&] { return c.Sensor1.Number("gets") >= readsBefore + 3; }, kSensorMs),
                "the worker stopped reading");
            r.Check(m.Temp() != "33", "an unmarked report was shown");
        }
        m.Tick();
        r.Check(m.Temp() != "33", "an unmarked report was shown");
        c.Sensor1.Set("marker", kMarker);
        r.Check(
            m.TickUntil([&] { return m.Temp() == "33"; }, 3), "the marked report did not show: " + Quoted(m.Temp()));
    });
}

bool AccessForOrdinaryUser(MonitorScenarioContext& c, const std::string& requestFile, const std::string& grantedFile)
{
    return RunScenario(c, "8b",
        "monitor as an ordinary user: a node only root may open is not held and the log and the displays' tooltip say "
        "why; once opened to the user and replugged, the sensor is held",
        [&](ScenarioReport& r) {
            const std::size_t mark = c.Log.Mark();
            MonitorUnderTest m;
            const bool refused = m.WaitUntil(
                [&] { return m.Link() && m.Link()->Status().Availability == SensorAvailability::NoAccess; }, kPlugMs);
            r.Check(refused, "the window did not find the sensor unusable for lack of access");
            m.Tick();
            r.Check(!m.IsHeld() && ShowsNoReading(m), "the sensor was held, or the window shows a reading");
            SensorStatus noAccess;
            noAccess.Availability = SensorAvailability::NoAccess;
            const QString why = TMainForm::NoReadingText(&noAccess);
            r.Check(m.Form().TempDisp->toolTip() == why && m.Form().HumDisp->toolTip() == why,
                "the displays' tooltip is " + Quoted(m.Form().TempDisp->toolTip()) + ", want " + Quoted(why));
            const int logged = c.Log.CountSince(mark, [](const QtLogCapture::Line& line) {
                return line.Type == QtWarningMsg && line.Category.startsWith("sotra.") &&
                    line.Text.contains("permission denied", Qt::CaseInsensitive);
            });
            r.Check(logged >= 1, "no warning in the log names the permission problem");

            r.Step("asking the rig to open the node to this user");
            {
                std::ofstream(requestFile) << "open the sensor's node\n";
            }
            struct stat st { };
            const bool granted =
                m.WaitUntil([&] { return ::stat(grantedFile.c_str(), &st) == 0; }, static_cast<int>(kMsPerMinute));
            if (!r.Check(granted, "the rig did not open the node"))
                return;
            c.Sensor1.Set("temp", 25);
            c.Sensor1.Replug();
            if (!r.Check(
                    m.WaitUntil([&] { return m.IsHeld(); }, kPlugMs), "the sensor was not held once open to the user"))
                return;
            r.Check(m.TickUntil([&] { return m.Temp() == "25"; }, 3),
                "no reading once open to the user: " + Quoted(m.Temp()));
            r.Check(m.Form().TempDisp->toolTip().isEmpty(),
                "the tooltip still says " + Quoted(m.Form().TempDisp->toolTip()));
        });
}

} // namespace MonitorScenarios
