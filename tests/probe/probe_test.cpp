/*
 * Runs the sotra-probe logic against ScriptedBackend, a made-up set of HID devices whose opens can
 * be refused for a number of tries or for good, whose feature lengths are chosen, and whose reads
 * follow a script. RunOn hands RunProbe an output stream and a pause callback that records each
 * requested wait instead of sleeping, so retries cost no time and can be counted. Each test then
 * checks the exit code, whole output lines, the recorded pauses and how many reads the handle saw.
 * The last test feeds argument lists straight to ParseProbeOptions.
 */
#include <chrono>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feature_report.h"
#include "probe_options.h"
#include "probe_run.h"
#include "status_report.h"

namespace {

// A report as the sensor sends it: report ID 0, then the status record.
std::vector<std::uint8_t> Status(std::uint8_t temp, std::uint8_t hum, std::uint8_t offset, std::uint8_t marker = 0xAB)
{
    // Builds a status report from known fields through the real encoder. The offset is cast to
    // int8, so 0xFE is stored as −2. The marker can be overwritten to produce a report the probe
    // must reject, and the record is framed into 33 bytes.
    const StatusReport status{.Hum = hum,
        .Temp = temp,
        .Toffs = static_cast<std::int8_t>(offset),
        .Ton = 10,
        .Toff = 50,
        .Hon = 20,
        .Hoff = 90,
        .ActLevel = true,
        .LevelOut = true,
        .DispTime = 5};
    sBaseCmd record = EncodeStatusReport(status);
    record.Marker = marker;
    std::vector<std::uint8_t> report(33, 0);
    FrameRecord(record, report.data(), report.size());
    return report;
}

// A backend of made-up devices: each may be denied, declare a length and
// answer reads from a script (-1 once the script runs out).
class ScriptedBackend final : public HidBackend {
public:
    struct Device {
        HidDeviceInfo Info;
        std::string OpenError; // empty: opens
        bool Denied = false;
        // Each Open while this is above zero returns AccessPending and decrements it. It is
        // checked before OpenError, so pending refusals come first.
        int DeniedForNow = 0; // opens refused before the udev rule has run
        std::uint16_t Length = 33;
        // Reads are consumed front first, one per GetFeatureReport call.
        std::deque<std::vector<std::uint8_t>> Reads; // empty vector: a failed read
    };

    std::vector<Device> Devices;
    int ReadCalls = 0;

    // Returned in the order of Devices. The probe numbers devices 1, 2, … in that order, as the
    // expected lines show.
    std::vector<HidDeviceInfo> Enumerate() override
    {
        std::vector<HidDeviceInfo> infos;
        for (const Device& device : Devices)
            infos.push_back(device.Info);
        return infos;
    }

    // Order matters: pending refusals first, then a set OpenError, whose Denied flag picks
    // NoAccess over Io, and only then a Handle bound to this Device.
    HidOpenResult Open(const std::string& path) override
    {
        Device& device = Find(path);
        if (device.DeniedForNow > 0) {
            --device.DeniedForNow;
            return HidOpenResult::Failed(HidFailure::AccessPending,
                "permission denied on " + path + ": install the udev rule 70-sotra-sens.rules");
        }
        if (!device.OpenError.empty())
            return HidOpenResult::Failed(device.Denied ? HidFailure::NoAccess : HidFailure::Io, device.OpenError);
        return HidOpenResult::Opened(std::make_unique<Handle>(*this, device));
    }

    // Unknown paths throw from Find rather than returning a length.
    std::uint16_t FeatureReportByteLength(const std::string& path) override { return Find(path).Length; }
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop&, std::function<void()>) override { return nullptr; }

private:
    class Handle final : public HidHandle {
    public:
        Handle(ScriptedBackend& backend, Device& device) : backend_(backend), device_(device) { }
        // Every call counts toward ReadCalls, failed ones too, which is what the attempt-limit
        // tests compare. A report longer than length is cut to length bytes.
        HidTransfer GetFeatureReport(std::uint8_t* data, std::size_t length) override
        {
            ++backend_.ReadCalls;
            if (device_.Reads.empty())
                return HidTransfer::Failed(HidFailure::Io, "the script ran out");
            const std::vector<std::uint8_t> report = device_.Reads.front();
            device_.Reads.pop_front();
            if (report.empty())
                return HidTransfer::Failed(HidFailure::Io, "a failed read");
            const std::size_t n = std::min(length, report.size());
            std::copy_n(report.begin(), n, data);
            return HidTransfer::Moved(n);
        }
        HidTransfer SendFeatureReport(const std::uint8_t*, std::size_t) override
        {
            return HidTransfer::Failed(HidFailure::Io, "the probe never sends");
        }

    private:
        // These references into backend and Devices must stay valid while the handle lives; RunOn
        // uses them only within one RunProbe call.
        ScriptedBackend& backend_;
        Device& device_;
    };

    // Returns the first device whose path matches exactly, and throws std::out_of_range for any
    // other path.
    Device& Find(const std::string& path)
    {
        for (Device& device : Devices)
            if (device.Info.Path == path)
                return device;
        throw std::out_of_range(path);
    }
};

// A device with the vendor and product ids and names the probe accepts as the sensor. It opens,
// reports a length of 33 and has no reads until a test adds them.
ScriptedBackend::Device Sensor(const std::string& path)
{
    ScriptedBackend::Device device;
    device.Info = {path, 0x16C0, 0x05DF, u"morvena", u"Sotra Sens"};
    return device;
}

// A non-sensor whose open is refused and whose length is 0. The newline in its product name must
// print as '?'.
ScriptedBackend::Device Mouse()
{
    ScriptedBackend::Device device;
    device.Info = {"/dev/hidraw0", 0x046D, 0xC077, u"Logitech", u"USB\nMouse"};
    device.Length = 0;
    device.OpenError = "permission denied on /dev/hidraw0: install the udev rule 70-sotra-sens.rules";
    device.Denied = true;
    return device;
}

struct ProbeRun {
    int Exit;
    std::string Output;
    std::vector<std::chrono::milliseconds> Pauses;
};

// The pause callback only records the duration, so RunProbe never sleeps here.
ProbeRun RunOn(ScriptedBackend& backend, bool read)
{
    ProbeRun run;
    ProbeOptions options;
    options.Read = read;
    std::ostringstream out;
    run.Exit =
        RunProbe(backend, options, out, [&run](std::chrono::milliseconds pause) { run.Pauses.push_back(pause); });
    run.Output = out.str();
    return run;
}

// Each line must appear whole and end in a newline. Order is not checked, so tests list only the
// lines they care about.
void ExpectLines(const std::string& output, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        EXPECT_NE(output.find(line + "\n"), std::string::npos) << "missing line: " << line << "\nin:\n" << output;
}

TEST(SotraProbe, NoHidDeviceAtAll)
{
    ScriptedBackend backend;
    const ProbeRun run = RunOn(backend, true);
    EXPECT_EQ(run.Exit, kProbeNoSensor);
    EXPECT_EQ(run.Output, "sotra-probe: no HID device found\nresult: no sensor found\n");
}

TEST(SotraProbe, ListsEveryDeviceButFindsNoSensor)
{
    ScriptedBackend backend;
    backend.Devices = {Mouse(), Sensor("/dev/hidraw1")};
    // A one-letter change in the product name is enough for the probe not to treat the device as a
    // sensor.
    backend.Devices[1].Info.ProductName = u"Sotra sens"; // one letter off: not the sensor

    const ProbeRun run = RunOn(backend, false);

    EXPECT_EQ(run.Exit, kProbeNoSensor);
    // A refused open on a non-sensor is reported as permission denied, but it is not a failure,
    // since only the sensor needs access.
    ExpectLines(run.Output,
        {"sotra-probe: 2 HID devices found", "device 1: /dev/hidraw0", "  vendor id: 0x046D", "  product id: 0xC077",
            "  manufacturer: Logitech", "  product: USB?Mouse", "  sensor: no",
            "  open: failed: permission denied (only the sensor needs access)", "  feature length: 0",
            "device 2: /dev/hidraw1", "  product: Sotra sens", "result: no sensor found"});
}

// C0, DEL and C1 controls (U+009B starts a terminal command as ESC [ does)
// all print as '?'; other text, also beyond ASCII, stays as it is.
TEST(SotraProbe, DeviceStringsCannotControlTheTerminal)
{
    ScriptedBackend backend;
    backend.Devices = {Mouse()};
    // ESC, DEL, U+0080 and U+009B are each replaced by one '?'. The no-break space and é pass
    // through unchanged.
    backend.Devices[0].Info.VendorName = u"\u001B[2J\u007F\u0080x\u009B2J\u00A0\u00E9";

    const ProbeRun run = RunOn(backend, false);

    ExpectLines(run.Output, {"  manufacturer: ?[2J??x?2J\u00A0\u00E9"});
}

TEST(SotraProbe, UsableSensorIsListed)
{
    ScriptedBackend backend;
    backend.Devices = {Mouse(), Sensor("/dev/hidraw3 (0003:16C0:05DF.0007)")};

    const ProbeRun run = RunOn(backend, false);

    EXPECT_EQ(run.Exit, kProbeSensorOk);
    ExpectLines(run.Output,
        {"device 2: /dev/hidraw3 (0003:16C0:05DF.0007)", "  vendor id: 0x16C0", "  product id: 0x05DF",
            "  manufacturer: morvena", "  product: Sotra Sens", "  sensor: yes", "  open: ok", "  feature length: 33",
            "result: sensor found and usable (device 2)"});
    // Without --read, a usable sensor is only opened and measured.
    EXPECT_EQ(backend.ReadCalls, 0) << "nothing is read without --read";
}

TEST(SotraProbe, SensorThatCannotBeUsedSaysWhy)
{
    struct Case {
        const char* Name;
        std::string OpenError;
        bool Denied;
        std::uint16_t Length;
        std::string ExpectedResult;
    };
    // Each case leaves the sensor unusable before any read: a refused open, or a feature length of
    // 0 or 32, either of which is too short for the 32-byte record after the report id.
    const Case cases[] = {
        {"Denied", "permission denied on /dev/hidraw3: install the udev rule 70-sotra-sens.rules", true, 33,
            "result: sensor found but not usable: device 1: permission denied on /dev/hidraw3: install the udev rule "
            "70-sotra-sens.rules"},
        {"LengthUnknown", "", false, 0,
            "result: sensor found but not usable: device 1: its feature length 0 leaves no room for the 32-byte "
            "record"},
        {"LengthTooShort", "", false, 32,
            "result: sensor found but not usable: device 1: its feature length 32 leaves no room for the 32-byte "
            "record"},
    };
    for (const Case& c : cases) {
        // A fresh backend for each case, so ReadCalls and scripts do not carry over.
        ScriptedBackend backend;
        backend.Devices = {Sensor("/dev/hidraw3")};
        backend.Devices[0].OpenError = c.OpenError;
        backend.Devices[0].Denied = c.Denied;
        backend.Devices[0].Length = c.Length;

        const ProbeRun run = RunOn(backend, true);

        EXPECT_EQ(run.Exit, kProbeSensorUnusable) << c.Name;
        ExpectLines(run.Output, {c.ExpectedResult});
        EXPECT_EQ(backend.ReadCalls, 0) << c.Name;
    }
}

// Device 1 is refused, so device 2 is read. Its script is a failed read, then a report with marker
// 0xAA, then a good one: two retries, hence two pauses. Device 3 is never reached.
TEST(SotraProbe, ReadDecodesTheFirstUsableSensorsStatus)
{
    ScriptedBackend backend;
    backend.Devices = {Sensor("/dev/hidraw2"), Sensor("/dev/hidraw3"), Sensor("/dev/hidraw4")};
    backend.Devices[0].OpenError = "permission denied on /dev/hidraw2: install the udev rule 70-sotra-sens.rules";
    backend.Devices[0].Denied = true;
    // A failed read and one without the marker are tried again.
    backend.Devices[1].Reads = {{}, Status(99, 99, 0, 0xAA), Status(23, 45, 0xFE)};

    const ProbeRun run = RunOn(backend, true);

    EXPECT_EQ(run.Exit, kProbeSensorOk);
    ExpectLines(run.Output,
        {"status of device 2:", "  temperature: 23 °C", "  humidity: 45 %", "  level output: on",
            "  temperature offset: -2 °C", "  display time: 5 s", "  Ton: 10 °C", "  Toff: 50 °C", "  Hon: 20 %",
            "  Hoff: 90 %", "  active-high: yes", "result: sensor read (device 2)"});
    // One kProbeReadRetryPause before each retry, none before the first read.
    EXPECT_EQ(run.Pauses, (std::vector<std::chrono::milliseconds>(2, kProbeReadRetryPause)));
}

TEST(SotraProbe, YoungNodeIsOpenedOnceItsRuleHasRun)
{
    struct Case {
        const char* Name;
        int DeniedForNow;
        int ExpectedExit;
        std::size_t ExpectedPauses;
        const char* ExpectedLine;
    };
    // Three pending refusals mean three pauses and success on the fourth open. With 1000, the
    // probe stops after kProbeAccessAttempts opens, which leaves one pause fewer than attempts.
    const Case cases[] = {
        {"rule runs after three tries", 3, kProbeSensorOk, 3, "  open: ok"},
        {"rule never runs", 1000, kProbeSensorUnusable, kProbeAccessAttempts - 1,
            "  open: failed: permission denied on /dev/hidraw3: install the udev rule 70-sotra-sens.rules"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedBackend backend;
        backend.Devices = {Sensor("/dev/hidraw3")};
        backend.Devices[0].DeniedForNow = c.DeniedForNow;

        const ProbeRun run = RunOn(backend, false);

        EXPECT_EQ(run.Exit, c.ExpectedExit);
        ExpectLines(run.Output, {c.ExpectedLine});
        EXPECT_EQ(run.Pauses, std::vector<std::chrono::milliseconds>(c.ExpectedPauses, kProbeAccessRetryPause));
    }
}

TEST(SotraProbe, ReadGivesUpAfterAFewAttempts)
{
    ScriptedBackend backend;
    backend.Devices = {Sensor("/dev/hidraw3")};
    // Ten reports with marker 0x00, more than the attempt limit, so the probe must stop on its
    // own, not because the script ran out.
    backend.Devices[0].Reads.assign(10, Status(23, 45, 0, 0x00));

    const ProbeRun run = RunOn(backend, true);

    EXPECT_EQ(run.Exit, kProbeSensorUnusable);
    ExpectLines(run.Output, {"result: sensor found but not usable: device 1: no valid status report after 5 attempts"});
    // Exactly kProbeReadAttempts reads; the message says 5. No decoded value may be printed.
    EXPECT_EQ(backend.ReadCalls, kProbeReadAttempts);
    EXPECT_EQ(run.Output.find("temperature"), std::string::npos);
}

TEST(SotraProbeOptions, ParsesKnownArgumentsOnly)
{
    struct Case {
        std::vector<std::string_view> Args;
        bool Ok;
        bool Help;
        bool Read;
    };
    // Short and long flags mix, and "-r -h" sets both. An unknown flag and a bare word are both
    // rejected.
    const Case cases[] = {
        {{}, true, false, false},
        {{"--read"}, true, false, true},
        {{"-r", "-h"}, true, true, true},
        {{"--help"}, true, true, false},
        {{"--reed"}, false, false, false},
        {{"read"}, false, false, false},
    };
    for (const Case& c : cases) {
        ProbeOptions options;
        std::string error;
        EXPECT_EQ(ParseProbeOptions(c.Args, options, error), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(options.Help, c.Help);
            EXPECT_EQ(options.Read, c.Read);
        } else {
            // A rejected list must name its first argument in the error.
            EXPECT_NE(error.find(c.Args[0]), std::string::npos) << error;
        }
    }
}

} // namespace
