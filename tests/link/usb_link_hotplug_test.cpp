/*
 * Runs scripted hot-plug scenarios against a LinkRig driven by FakeLinkTiming, then checks the
 * link's log lines and which device path it ends up holding. Each HotPlugCase plugs, unplugs or
 * denies devices and runs the rig's event loop in a fixed order. The parameterized test then
 * compares the link's log texts in order, requires every one to be at info level, and checks the
 * held path. When a path is held, it also checks that the link is connected and its device is
 * checked out. Standalone tests cover the link before its loop first runs, a repeated Disconnect,
 * and a thousand unplug and replug cycles.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_link_timing.h"
#include "link_rig.h"
#include "log_capture.h"

namespace {

// Exact texts the link logs; the test compares whole sequences, so both the order and the number
// of repeats matter.
const std::string kArrival = "DeviceArrival Sotra Sens";
const std::string kFound = "Enumerate have found Sotra Sens";
const std::string kUnplug = "DeviceUnplug Sotra Sens";
const std::string kMouseArrival = "DeviceArrival USB Mouse";
const std::string kMouseUnplug = "DeviceUnplug USB Mouse";

// Name becomes the gtest case name through the instantiation lambda, so it must be unique and use
// only letters, digits and underscores; an empty Held means nothing is held, and the connection
// checks are then skipped.
struct HotPlugCase {
    std::string Name;
    std::function<void(LinkRig&, FakeLinkTiming&)> Scenario;
    std::vector<std::string> Log; // the link's lines, in order
    std::string Held; // path of the device held at the end
};

// Lets gtest print the case name on failure instead of dumping the struct's bytes.
void PrintTo(const HotPlugCase& row, std::ostream* out)
{
    *out << row.Name;
}

// Creating the link does nothing by itself; it only connects once the loop runs, as
// NothingHappensBeforeTheEventLoopRuns shows.
void Start(LinkRig& rig)
{
    rig.MakeLink();
    rig.Run();
}

HidDeviceInfo SensorIdentity(const std::string& path)
{
    return SimulatedSensor(path).Info();
}

// The identity is taken after the change, so the trailing-blank case expects "DeviceArrival Sotra
// Sens " with its trailing space; each look-alike must log only its arrival, with no found line
// and nothing held.
HotPlugCase LookAlike(std::string name, std::function<void(HidDeviceInfo&)> change)
{
    HidDeviceInfo info = SensorIdentity("sim:lookalike");
    change(info);
    const std::string product = Utf16ToUtf8(info.ProductName);
    return {std::move(name),
        [info](LinkRig& rig, FakeLinkTiming&) {
            rig.PlugLookAlike(info);
            Start(rig);
        },
        {"DeviceArrival " + product}, ""};
}

std::vector<HotPlugCase> HotPlugCases()
{
    return {
        {"sensor_present_at_start",
            [](LinkRig& rig, FakeLinkTiming&) {
                rig.PlugSensor();
                Start(rig);
            },
            {kArrival, kFound}, "sim:sensor0"},
        {"two_sensors_first_held",
            [](LinkRig& rig, FakeLinkTiming&) {
                rig.PlugSensor("sim:sensor0");
                // The second sensor's arrival is logged, but no second found line follows, and the
                // first sensor stays held.
                rig.PlugSensor("sim:sensor1");
                Start(rig);
            },
            {kArrival, kFound, kArrival}, "sim:sensor0"},
        {"sensor_arrives_later",
            [](LinkRig& rig, FakeLinkTiming&) {
                Start(rig);
                rig.PlugSensor();
                rig.Run();
            },
            {kArrival, kFound}, "sim:sensor0"},
        {"mouse_comes_and_goes",
            [](LinkRig& rig, FakeLinkTiming&) {
                Start(rig);
                // A mouse is logged on arrival and removal but never enumerated or held.
                rig.PlugMouse();
                rig.Run();
                rig.Unplug("sim:mouse0");
                rig.Run();
            },
            {kMouseArrival, kMouseUnplug}, ""},
        {"mouse_arrives_while_held",
            [](LinkRig& rig, FakeLinkTiming&) {
                rig.PlugSensor();
                Start(rig);
                rig.PlugMouse();
                rig.Run();
            },
            {kArrival, kFound, kMouseArrival}, "sim:sensor0"},
        LookAlike("vendor_string_case", [](HidDeviceInfo& i) { i.VendorName = u"Morvena"; }),
        LookAlike("product_string_trailing_blank", [](HidDeviceInfo& i) { i.ProductName = u"Sotra Sens "; }),
        LookAlike("product_string_prefix", [](HidDeviceInfo& i) { i.ProductName = u"Sotra"; }),
        LookAlike("other_vendor_id", [](HidDeviceInfo& i) { i.VendorID = 0x16C1; }),
        LookAlike("other_product_id", [](HidDeviceInfo& i) { i.ProductID = 0x05DE; }),
        {"unplug_and_replug",
            [](LinkRig& rig, FakeLinkTiming&) {
                // The handle PlugSensor returns is kept so that Replug can bring back the same
                // simulated sensor.
                auto sensor = rig.PlugSensor();
                Start(rig);
                rig.Unplug("sim:sensor0");
                rig.Run();
                EXPECT_FALSE(rig.Link().IsConnected());
                rig.Replug(sensor);
                rig.Run();
            },
            {kArrival, kFound, kUnplug, kArrival, kFound}, "sim:sensor0"},
        {"unplug_of_unheld_second_sensor_keeps_held",
            [](LinkRig& rig, FakeLinkTiming&) {
                rig.PlugSensor("sim:sensor0");
                rig.PlugSensor("sim:sensor1");
                Start(rig);
                rig.Unplug("sim:sensor1");
                rig.Run();
            },
            {kArrival, kFound, kArrival, kUnplug}, "sim:sensor0"},
        {"held_unplugged_other_taken_at_next_arrival",
            [](LinkRig& rig, FakeLinkTiming&) {
                // Once the held sensor goes, the remaining sensor is not taken at once: the link
                // stays disconnected until the mouse's arrival starts an enumeration that finds
                // and holds sensor1.
                rig.PlugSensor("sim:sensor0");
                rig.PlugSensor("sim:sensor1");
                Start(rig);
                rig.Unplug("sim:sensor0");
                rig.Run();
                EXPECT_FALSE(rig.Link().IsConnected());
                rig.PlugMouse();
                rig.Run();
            },
            {kArrival, kFound, kArrival, kUnplug, kMouseArrival, kFound}, "sim:sensor1"},
        {"denied_check_out_still_logged",
            [](LinkRig& rig, FakeLinkTiming&) {
                // A found sensor that cannot be opened is still logged, at info level, yet nothing
                // is held.
                rig.Backend.DenyOpen("sim:sensor0", "Permission denied");
                rig.PlugSensor();
                Start(rig);
            },
            {kArrival, kFound}, ""},
        {"young_node_held_once_the_rule_has_run",
            [](LinkRig& rig, FakeLinkTiming&) {
                // Three retry periods pass while opening is denied and add no found lines; after
                // the second DenyOpen call, one more period logs the second found and the sensor
                // is held.
                rig.Backend.DenyOpenForNow("sim:sensor0", "Permission denied");
                rig.PlugSensor();
                Start(rig);
                rig.Loop.AdvanceTime(3 * HidController::kAccessRetryMs);
                rig.Backend.DenyOpen("sim:sensor0", "");
                rig.Loop.AdvanceTime(HidController::kAccessRetryMs);
            },
            {kArrival, kFound, kFound}, "sim:sensor0"},
        {"access_pending_other_sensor_held_meanwhile",
            [](LinkRig& rig, FakeLinkTiming&) {
                // While sensor0 waits for access, sensor1 is plugged and held; sensor0's later
                // retry logs a found line but does not take the hold from sensor1.
                rig.Backend.DenyOpenForNow("sim:sensor0", "Permission denied");
                rig.PlugSensor("sim:sensor0");
                Start(rig);
                rig.PlugSensor("sim:sensor1");
                rig.Run();
                rig.Backend.DenyOpen("sim:sensor0", "");
                rig.Loop.AdvanceTime(HidController::kAccessRetryWindowMs);
            },
            {kArrival, kFound, kArrival, kFound, kFound}, "sim:sensor1"},
        {"one_enumeration_meets_two_sensors_last_held",
            [](LinkRig& rig, FakeLinkTiming&) {
                // Both sensors are found but denied at start; the enumeration the mouse's arrival
                // starts finds both again and ends holding sensor1.
                rig.Backend.DenyOpen("sim:sensor0", "Permission denied");
                rig.Backend.DenyOpen("sim:sensor1", "Permission denied");
                rig.PlugSensor("sim:sensor0");
                rig.PlugSensor("sim:sensor1");
                Start(rig);
                rig.Backend.DenyOpen("sim:sensor0", "");
                rig.Backend.DenyOpen("sim:sensor1", "");
                rig.PlugMouse();
                rig.Run();
            },
            {kArrival, kFound, kArrival, kFound, kFound, kMouseArrival, kFound, kFound}, "sim:sensor1"},
        {"unplug_while_stopping_not_logged",
            [](LinkRig& rig, FakeLinkTiming& timing) {
                rig.PlugSensor();
                rig.PlugMouse();
                Start(rig);
                // Devices go while the link is being destroyed, during its
                // Disconnect pause.
                timing.OnPause = [&rig](int, const StopSignal*) {
                    rig.Unplug("sim:sensor0");
                    rig.Unplug("sim:mouse0");
                    rig.Run();
                };
                rig.DestroyLink();
            },
            {kArrival, kFound, kMouseArrival, "Device Sotra Sens disconnected"}, ""},
    };
}

class HotPlugTest : public ::testing::TestWithParam<HotPlugCase> { };

TEST_P(HotPlugTest, LogsAndHoldsAsExpected)
{
    // The capture is created before the rig so it catches every line from the link's creation
    // onward.
    LogCapture log;
    FakeLinkTiming timing;
    LinkRig rig(timing);

    GetParam().Scenario(rig, timing);

    EXPECT_EQ(log.Texts(LogSource::Link), GetParam().Log);
    for (const LogLine& line : log.Lines(LogSource::Link)) {
        EXPECT_EQ(line.Level, kLogInfo) << line.Text;
    }
    EXPECT_EQ(rig.HeldPath(), GetParam().Held);
    if (!GetParam().Held.empty()) {
        EXPECT_TRUE(rig.Link().IsConnected());
        EXPECT_TRUE(rig.Link().Device()->IsCheckedOut());
    }
}

// The third argument names each instance after its case's Name.
INSTANTIATE_TEST_SUITE_P(Scenarios, HotPlugTest, ::testing::ValuesIn(HotPlugCases()),
    [](const ::testing::TestParamInfo<HotPlugCase>& row) { return row.param.Name; });

TEST(UsbLinkTest, NothingHappensBeforeTheEventLoopRuns)
{
    LogCapture log;
    FakeLinkTiming timing;
    LinkRig rig(timing);
    rig.PlugSensor();

    MJvUSB& link = rig.MakeLink();

    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(log.Lines().empty());
    // Both queues already have 1024 slots before the loop runs.
    EXPECT_EQ(link.InQueue().Capacity, 1024);
    EXPECT_EQ(link.OutQueue().Capacity, 1024);
    rig.Run();
    EXPECT_TRUE(link.IsConnected());
}

TEST(UsbLinkTest, DisconnectGivesTheDeviceBackAndAlwaysPauses)
{
    LogCapture log;
    FakeLinkTiming timing;
    LinkRig rig(timing);
    rig.PlugSensor();
    MJvUSB& link = rig.MakeLink();
    rig.Run();
    HidDevice* const device = link.Device();
    log.Clear();

    link.Disconnect();
    // The second call logs nothing more, yet it still pauses 100 ms, as the two recorded pauses
    // show.
    link.Disconnect();

    EXPECT_EQ(log.Texts(LogSource::Link), std::vector<std::string>{"Device Sotra Sens disconnected"});
    EXPECT_EQ(timing.Pauses, (std::vector<int>{100, 100}));
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(device->IsCheckedOut()); // given back, so it can be taken again
    rig.PlugMouse();
    rig.Run();
    // After the device is given back, the mouse's arrival makes the link take the same device
    // object again.
    EXPECT_EQ(link.Device(), device);
}

} // namespace

namespace {

TEST(UsbLinkTest, PullingTheHeldSensorGivesItBack)
{
    FakeLinkTiming timing;
    LinkRig rig{timing};
    const auto sensor = rig.PlugSensor();
    Start(rig);
    // A thousand unplug and replug cycles end with the controller still counting one device.
    for (int cycle = 0; cycle < 1000; ++cycle) {
        ASSERT_EQ(rig.HeldPath(), "sim:sensor0") << "cycle " << cycle;
        rig.Unplug("sim:sensor0");
        rig.Run();
        ASSERT_EQ(rig.HeldPath(), "");
        rig.Replug(sensor);
        rig.Run();
    }
    EXPECT_EQ(rig.Link().Controller().Count(), 1);
}

} // namespace
