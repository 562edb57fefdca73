#include "scenario_steps.h"

#include <exception>

#include <QTest>

#include "main_form.h"
#include "monitor_under_test.h"
#include "recording_application.h"
#include "scenario_report.h"
#include "sensor_remote.h"

namespace ScenarioSteps {

namespace {
constexpr int kMarker = 0xAB;
constexpr int kDeviceMs = 15000; // the kernel making or removing a node
} // namespace

std::string Quoted(const QString& text)
{
    return "\"" + text.toStdString() + "\"";
}

bool IsOnNode(const std::string& path, const std::string& node)
{
    return !node.empty() && (path == node || path.rfind(node + " ", 0) == 0);
}

bool ShowsNoReading(MonitorUnderTest& m)
{
    return m.Temp() == "--" && m.Hum() == "--" && !m.Form().SettingsGB->isEnabled();
}

bool WaitForNode(MonitorUnderTest* m, SensorRemote& sensor, bool present)
{
    const auto condition = [&] { return sensor.HidrawNode().empty() != present; };
    return m ? m->WaitUntil(condition, kDeviceMs) : QTest::qWaitFor(condition, kDeviceMs);
}

void PrepareSensors(MonitorScenarioContext& c, ScenarioReport& r)
{
    c.Sensor2.Unplug();
    if (c.Sensor2.Value("manufacturer") != kManufacturer || c.Sensor2.Value("product") != kProduct) {
        c.Sensor2.SetStrings(kManufacturer, kProduct);
    }
    if (c.Sensor1.Value("manufacturer") != kManufacturer || c.Sensor1.Value("product") != kProduct) {
        c.Sensor1.SetStrings(kManufacturer, kProduct);
    }
    c.Sensor1.StallNextGets(0);
    c.Sensor1.Set("marker", kMarker);
    c.Sensor1.Set("comid", 2);
    c.Sensor1.Plug();
    r.Check(WaitForNode(nullptr, c.Sensor2, false), "sensor2's hidraw node did not go");
    r.Check(WaitForNode(nullptr, c.Sensor1, true), "sensor1 got no hidraw node");
}

bool RunScenario(MonitorScenarioContext& c, const std::string& id, const std::string& what,
    const std::function<void(ScenarioReport&)>& body)
{
    ScenarioReport r(id, what);
    const int errorsBefore = c.App.ErrorCount();
    try {
        body(r);
    } catch (const std::exception& e) {
        r.Check(false, std::string("aborted: ") + e.what());
    }
    r.Check(c.App.ErrorCount() == errorsBefore, "the window put up an error box");
    return r.Finish();
}

} // namespace ScenarioSteps
