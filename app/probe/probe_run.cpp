#include "probe_run.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_identity.h"
#include "feature_report.h"
#include "m_string.h"
#include "status_report.h"
#include "status_report_text.h"
#include "transfer_retry.h"

namespace {

bool IsSensorInfo(const HidDeviceInfo& info)
{
    return IsSensor(info.VendorID, info.ProductID, info.VendorName, info.ProductName);
}

// Device strings are outside input: keep them on one line and free of
// terminal control sequences. The text is UTF-8, where the C1 controls
// (U+0080..U+009F, among them CSI) are the two bytes C2 80..C2 9F.
std::string Printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out += '?';
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Hex4(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// Reads the status report; a report counts only with the marker in place.
std::optional<StatusReport> ReadStatus(HidHandle& handle, std::uint16_t length, const ProbePause& pause)
{
    std::vector<std::uint8_t> report(length);
    const auto read = [&]() -> std::optional<StatusReport> {
        std::fill(report.begin(), report.end(), std::uint8_t{0});
        report[0] = kReportId;
        const HidTransfer got = handle.GetFeatureReport(report.data(), report.size());
        if (!got.Ok())
            return std::nullopt;
        const std::optional<sBaseCmd> record = UnframeRecord(report.data(), got.Bytes);
        return record ? DecodeStatusReport(*record) : std::nullopt;
    };
    // A pause between tries only: the last failure ends the run at once.
    const auto pauseBetween = [&pause](int failures) {
        if (failures < kProbeReadAttempts && pause)
            pause(kProbeReadRetryPause);
        return true;
    };
    return RetryTransfer(kProbeReadAttempts, read, pauseBetween).Last;
}

// What inspecting one device found: whether it is the sensor, and if so,
// either an open handle fit for reading or why it cannot be used.
struct DeviceFinding {
    int Number = 0;
    bool Sensor = false;
    std::unique_ptr<HidHandle> Handle;
    std::uint16_t FeatureLength = 0;
    std::string Problem; // empty when a sensor is usable
};

// Prints one device's block and tries to open it (waiting for its udev rule,
// which a command-line tool may do and the window does not).
DeviceFinding InspectDevice(
    HidBackend& backend, const HidDeviceInfo& info, int number, std::ostream& out, const ProbePause& pause)
{
    DeviceFinding found;
    found.Number = number;
    found.Sensor = IsSensorInfo(info);
    out << "\ndevice " << number << ": " << Printable(info.Path) << "\n"
        << "  vendor id: " << Hex4(info.VendorID) << "\n"
        << "  product id: " << Hex4(info.ProductID) << "\n"
        << "  manufacturer: " << Printable(Utf16ToUtf8(info.VendorName)) << "\n"
        << "  product: " << Printable(Utf16ToUtf8(info.ProductName)) << "\n"
        << "  sensor: " << (found.Sensor ? "yes" : "no") << "\n";

    HidOpenResult opened = backend.Open(info.Path);
    for (int attempt = 1; opened.Failure == HidFailure::AccessPending && attempt < kProbeAccessAttempts; ++attempt) {
        pause(kProbeAccessRetryPause);
        opened = backend.Open(info.Path);
    }
    if (opened.Handle)
        out << "  open: ok\n";
    else if (!found.Sensor && IsAccessRefusal(opened.Failure))
        out << "  open: failed: permission denied (only the sensor needs access)\n";
    else
        out << "  open: failed: " << Printable(opened.Message) << "\n";
    found.FeatureLength = backend.FeatureReportByteLength(info.Path);
    out << "  feature length: " << found.FeatureLength << "\n";

    if (!found.Sensor)
        return found;
    if (!opened.Handle)
        found.Problem = opened.Message.empty() ? "it cannot be opened" : opened.Message;
    else if (!CanCarryRecord(found.FeatureLength))
        found.Problem =
            "its feature length " + std::to_string(found.FeatureLength) + " leaves no room for the 32-byte record";
    if (found.Problem.empty())
        found.Handle = std::move(opened.Handle);
    return found;
}

// The verdict on what was inspected: the first usable sensor, or why none is.
struct ProbeVerdict {
    int Sensors = 0;
    DeviceFinding* Usable = nullptr;
    std::string FirstProblem; // why the first sensor that cannot be used cannot
};

ProbeVerdict Judge(std::vector<DeviceFinding>& findings)
{
    ProbeVerdict verdict;
    for (DeviceFinding& found : findings) {
        if (!found.Sensor)
            continue;
        ++verdict.Sensors;
        if (!found.Problem.empty()) {
            if (verdict.FirstProblem.empty())
                verdict.FirstProblem = "device " + std::to_string(found.Number) + ": " + Printable(found.Problem);
        } else if (!verdict.Usable) {
            verdict.Usable = &found;
        } else {
            found.Handle.reset(); // only the first usable sensor is read
        }
    }
    return verdict;
}

} // namespace

int RunProbe(HidBackend& backend, const ProbeOptions& options, std::ostream& out, const ProbePause& pause)
{
    const std::vector<HidDeviceInfo> devices = backend.Enumerate();
    if (devices.empty()) {
        out << "sotra-probe: no HID device found\n"
            << "result: no sensor found\n";
        return kProbeNoSensor;
    }
    out << "sotra-probe: " << devices.size() << (devices.size() == 1 ? " HID device" : " HID devices") << " found\n";

    std::vector<DeviceFinding> findings;
    for (std::size_t i = 0; i < devices.size(); ++i)
        findings.push_back(InspectDevice(backend, devices[i], static_cast<int>(i) + 1, out, pause));
    const ProbeVerdict verdict = Judge(findings);

    out << "\n";
    if (verdict.Sensors == 0) {
        out << "result: no sensor found\n";
        return kProbeNoSensor;
    }
    if (!verdict.Usable) {
        out << "result: sensor found but not usable: " << verdict.FirstProblem << "\n";
        return kProbeSensorUnusable;
    }
    const DeviceFinding& usable = *verdict.Usable;
    if (!options.Read) {
        out << "result: sensor found and usable (device " << usable.Number << ")\n";
        return kProbeSensorOk;
    }
    const std::optional<StatusReport> status = ReadStatus(*usable.Handle, usable.FeatureLength, pause);
    if (!status) {
        out << "result: sensor found but not usable: device " << usable.Number << ": no valid status report after "
            << kProbeReadAttempts << " attempts\n";
        return kProbeSensorUnusable;
    }
    out << "status of device " << usable.Number << ":\n";
    WriteStatusReport(out, *status);
    out << "\nresult: sensor read (device " << usable.Number << ")\n";
    return kProbeSensorOk;
}
