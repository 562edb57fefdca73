/*
 * Runs sotra-probe's check. It prints one block per enumerated HID device, giving its ids, its
 * names, whether it opens and its feature report length. It keeps open the first sensor that opens
 * and whose feature length can carry a record. The result line and return code follow from what
 * was found: no sensor, sensors of which none is usable (with the first one's reason), or a usable
 * one. Only with --read is that sensor's status report then read, with retries, and printed. Every
 * device string passes through Printable, and every wait goes through pause.
 */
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
        // C0 controls and DEL each become one '?', so a line feed in a device name cannot start a
        // false 'name: value' line.
        if (byte < 0x20 || byte == 0x7F) {
            out += '?';
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // A C1 control becomes one '?' and its second byte is skipped, so 'C2 9B' (CSI) turns
            // into a single '?'. A C2 followed by 0xA0 or above is copied as an ordinary
            // character.
            out += '?';
            ++i;
        } else {
            // Every other byte is copied unchanged, including the lead and trail bytes of other
            // multi-byte characters.
            out += text[i];
        }
    }
    return out;
}

std::string Hex4(std::uint16_t value)
{
    // Eight bytes fit '0x', four hex digits and the terminator, which is all a uint16_t needs: 5
    // prints as '0x0005'.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// Reads the status report; a report counts only with the marker in place.
std::optional<StatusReport> ReadStatus(HidHandle& handle, std::uint16_t length, const ProbePause& pause)
{
    // The buffer is sized to the device's feature length, report ID included; RunProbe calls this
    // only after CanCarryRecord has accepted that length.
    std::vector<std::uint8_t> report(length);
    const auto read = [&]() -> std::optional<StatusReport> {
        // Each try starts from a zeroed buffer with the report ID in byte 0, so bytes from a
        // failed try are never decoded.
        std::fill(report.begin(), report.end(), std::uint8_t{0});
        report[0] = kReportId;
        const HidTransfer got = handle.GetFeatureReport(report.data(), report.size());
        if (!got.Ok())
            return std::nullopt;
        // Only the bytes the transfer returned are unframed; a record that fails to unframe or
        // decode counts as a failed try, just like a failed transfer.
        const std::optional<sBaseCmd> record = UnframeRecord(report.data(), got.Bytes);
        return record ? DecodeStatusReport(*record) : std::nullopt;
    };
    // A pause between tries only: the last failure ends the run at once.
    const auto pauseBetween = [&pause](int failures) {
        // Nothing is paused after the final allowed failure, and nothing is paused when pause is
        // empty.
        if (failures < kProbeReadAttempts && pause)
            pause(kProbeReadRetryPause);
        return true;
    };
    return RetryTransfer(kProbeReadAttempts, read, pauseBetween).Last;
}

// The first sensor that can be used, kept open for reading.
struct UsableSensor {
    // The 1-based number the device was printed under, reused in the result line.
    int Number = 0;
    // Owns the handle moved out of the open result, so the sensor stays open until the read.
    std::unique_ptr<HidHandle> Handle;
    std::uint16_t FeatureLength = 0;
};

} // namespace

int RunProbe(HidBackend& backend, const ProbeOptions& options, std::ostream& out, const ProbePause& pause)
{
    const std::vector<HidDeviceInfo> devices = backend.Enumerate();
    // An empty enumeration prints no device blocks and returns the same status as a list with no
    // sensor in it.
    if (devices.empty()) {
        out << "sotra-probe: no HID device found\n"
            << "result: no sensor found\n";
        return kProbeNoSensor;
    }
    // 'device' is singular only for exactly one.
    out << "sotra-probe: " << devices.size() << (devices.size() == 1 ? " HID device" : " HID devices") << " found\n";

    int sensors = 0;
    std::string firstProblem; // why the first sensor that cannot be used cannot
    std::optional<UsableSensor> usable;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const HidDeviceInfo& info = devices[i];
        // Devices are numbered from 1 in enumeration order.
        const int number = static_cast<int>(i) + 1;
        const bool sensor = IsSensorInfo(info);
        out << "\ndevice " << number << ": " << Printable(info.Path) << "\n"
            << "  vendor id: " << Hex4(info.VendorID) << "\n"
            << "  product id: " << Hex4(info.ProductID) << "\n"
            << "  manufacturer: " << Printable(Utf16ToUtf8(info.VendorName)) << "\n"
            << "  product: " << Printable(Utf16ToUtf8(info.ProductName)) << "\n"
            << "  sensor: " << (sensor ? "yes" : "no") << "\n";

        // Every device is opened, sensor or not, so each block shows whether access works.
        HidOpenResult opened = backend.Open(info.Path);
        // A command-line tool may wait for the rule, the window does not.
        for (int attempt = 1; opened.Failure == HidFailure::AccessPending && attempt < kProbeAccessAttempts;
             ++attempt) {
            // Only AccessPending is retried, for at most kProbeAccessAttempts opens counting the
            // first; success or any other failure ends the loop at once.
            pause(kProbeAccessRetryPause);
            opened = backend.Open(info.Path);
        }
        // A non-sensor that is refused access gets a fixed note instead of the backend's message,
        // since only the sensor needs access.
        if (opened.Handle)
            out << "  open: ok\n";
        else if (!sensor && IsAccessRefusal(opened.Failure))
            out << "  open: failed: permission denied (only the sensor needs access)\n";
        else
            out << "  open: failed: " << Printable(opened.Message) << "\n";
        // Asked for by path, whether or not the open succeeded; 0 means unknown.
        const std::uint16_t length = backend.FeatureReportByteLength(info.Path);
        out << "  feature length: " << length << "\n";
        // Other devices end with their block and never affect the result.
        if (!sensor)
            continue;

        ++sensors;
        // An empty problem means the sensor is usable; a failed open is reported ahead of a short
        // feature length.
        std::string problem;
        if (!opened.Handle)
            problem = opened.Message.empty() ? "it cannot be opened" : opened.Message;
        else if (!CanCarryRecord(length))
            problem = "its feature length " + std::to_string(length) + " leaves no room for the 32-byte record";
        // Only the first unusable sensor's reason is kept, and only the first usable sensor keeps
        // its handle; later handles are dropped along with opened.
        if (!problem.empty()) {
            if (firstProblem.empty())
                firstProblem = "device " + std::to_string(number) + ": " + Printable(problem);
        } else if (!usable) {
            usable = UsableSensor{number, std::move(opened.Handle), length};
        }
    }

    out << "\n";
    // This counts every sensor, usable or not.
    if (sensors == 0) {
        out << "result: no sensor found\n";
        return kProbeNoSensor;
    }
    // Here firstProblem is set, because every unusable sensor got a non-empty problem.
    if (!usable) {
        out << "result: sensor found but not usable: " << firstProblem << "\n";
        return kProbeSensorUnusable;
    }
    // Without --read, finding a usable sensor is success, and nothing is read from it.
    if (!options.Read) {
        out << "result: sensor found and usable (device " << usable->Number << ")\n";
        return kProbeSensorOk;
    }
    // Only the first usable sensor is read, even when several are plugged in.
    const std::optional<StatusReport> status = ReadStatus(*usable->Handle, usable->FeatureLength, pause);
    // A sensor that opened but gave no valid report in every attempt still counts as unusable.
    if (!status) {
        out << "result: sensor found but not usable: device " << usable->Number << ": no valid status report after "
            << kProbeReadAttempts << " attempts\n";
        return kProbeSensorUnusable;
    }
    out << "status of device " << usable->Number << ":\n";
    WriteStatusReport(out, *status);
    out << "\nresult: sensor read (device " << usable->Number << ")\n";
    return kProbeSensorOk;
}
