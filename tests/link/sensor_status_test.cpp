#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "fake_link_timing.h"
#include "link_rig.h"
#include "log_capture.h"
#include "transfer_worker.h"

namespace {

struct StatusCase {
    std::string Name;
    std::function<void(LinkRig&)> Scenario; // the link is made and the loop has run
    SensorAvailability Availability;
    std::string Detail;
};

void PrintTo(const StatusCase& row, std::ostream* out)
{
    *out << row.Name;
}

void RunCycles(MJvUSB& link, int cycles)
{
    TransferWorker worker(link.Sensor());
    for (int i = 0; i < cycles; ++i)
        worker.Cycle(worker.NowMs());
}

std::vector<StatusCase> StatusCases()
{
    return {
        {"nothing_plugged", [](LinkRig&) {}, SensorAvailability::NoSensor, ""},
        {"mouse_only",
            [](LinkRig& rig) {
                rig.PlugMouse();
                rig.Run();
            },
            SensorAvailability::NoSensor, ""},
        {"held_not_yet_used",
            [](LinkRig& rig) {
                rig.PlugSensor();
                rig.Run();
            },
            SensorAvailability::Held, "sim:sensor0"},
        {"held_and_read",
            [](LinkRig& rig) {
                rig.PlugSensor();
                rig.Run();
                RunCycles(rig.Link(), 2);
            },
            SensorAvailability::Held, "sim:sensor0"},
        {"denied",
            [](LinkRig& rig) {
                rig.Backend.DenyOpen("sim:sensor0", "Permission denied");
                rig.PlugSensor();
                rig.Run();
            },
            SensorAvailability::NoAccess, "sim:sensor0: Permission denied"},
        {"denied_then_unplugged",
            [](LinkRig& rig) {
                rig.Backend.DenyOpen("sim:sensor0", "Permission denied");
                rig.PlugSensor();
                rig.Run();
                rig.Unplug("sim:sensor0");
                rig.Run();
            },
            SensorAvailability::NoSensor, ""},
        {"denied_then_allowed_at_next_arrival",
            [](LinkRig& rig) {
                rig.Backend.DenyOpen("sim:sensor0", "Permission denied");
                rig.PlugSensor();
                rig.Run();
                rig.Backend.DenyOpen("sim:sensor0", "");
                rig.PlugMouse();
                rig.Run();
            },
            SensorAvailability::Held, "sim:sensor0"},
        {"access_pending_is_not_yet_no_access",
            [](LinkRig& rig) {
                rig.Backend.DenyOpenForNow("sim:sensor0", "Permission denied");
                rig.PlugSensor();
                rig.Run();
            },
            SensorAvailability::NoSensor, ""},
        {"access_pending_then_granted_by_the_rule",
            [](LinkRig& rig) {
                rig.Backend.DenyOpenForNow("sim:sensor0", "Permission denied");
                rig.PlugSensor();
                rig.Run();
                rig.Loop.AdvanceTime(HidController::kAccessRetryMs);
                rig.Backend.DenyOpen("sim:sensor0", "");
                rig.Loop.AdvanceTime(HidController::kAccessRetryMs);
            },
            SensorAvailability::Held, "sim:sensor0"},
        {"access_pending_past_the_window",
            [](LinkRig& rig) {
                rig.Backend.DenyOpenForNow("sim:sensor0", "Permission denied");
                rig.PlugSensor();
                rig.Run();
                rig.Loop.AdvanceTime(HidController::kAccessRetryWindowMs);
            },
            SensorAvailability::NoAccess, "sim:sensor0: Permission denied"},
        {"short_feature_reports",
            [](LinkRig& rig) {
                rig.PlugSensor()->SetFeatureReportByteLength(8);
                rig.Run();
                RunCycles(rig.Link(), 1);
            },
            SensorAvailability::Unusable, "sim:sensor0: feature reports of 8 bytes, at least 33 needed"},
        {"no_feature_reports",
            [](LinkRig& rig) {
                rig.PlugSensor()->SetFeatureReportByteLength(0);
                rig.Run();
                RunCycles(rig.Link(), 1);
            },
            SensorAvailability::Unusable, "sim:sensor0: declares no feature reports"},
        {"short_reports_then_unplugged",
            [](LinkRig& rig) {
                rig.PlugSensor()->SetFeatureReportByteLength(8);
                rig.Run();
                RunCycles(rig.Link(), 1);
                rig.Unplug("sim:sensor0");
                rig.Run();
            },
            SensorAvailability::NoSensor, ""},
    };
}

class SensorStatusTest : public ::testing::TestWithParam<StatusCase> { };

TEST_P(SensorStatusTest, TellsWhyNoUsableSensorIsHeld)
{
    LogCapture log;
    FakeLinkTiming timing;
    LinkRig rig(timing);
    rig.MakeLink();
    rig.Run();

    GetParam().Scenario(rig);

    const SensorStatus status = rig.Link().Status();
    EXPECT_EQ(status.Availability, GetParam().Availability);
    EXPECT_EQ(status.Detail, GetParam().Detail);
}

INSTANTIATE_TEST_SUITE_P(Cases, SensorStatusTest, ::testing::ValuesIn(StatusCases()),
    [](const ::testing::TestParamInfo<StatusCase>& row) { return row.param.Name; });

} // namespace
