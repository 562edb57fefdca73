#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hid_event_loop.h"

// What a backend lists for one HID device.
struct HidDeviceInfo {
    std::string Path; // opaque, unique while the device is present
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
    std::u16string VendorName; // USB manufacturer string
    std::u16string ProductName; // USB product string
    // Where the device is plugged in, such as "usb-1-1.4" (bus and port
    // chain): the same again after unplug and replug into the same port.
    // Empty when the backend cannot tell.
    std::string PortId{};
    std::string Serial{}; // USB serial number string; empty when none
};

// Why an open, a check-out or a transfer failed, as far as the user can act
// on it.
enum class HidFailure : std::uint8_t {
    None, // it did not fail
    NoAccess, // the system refused access to the device
    Gone, // the device is no longer there
    Io, // any other failure
    // Opens and check-outs only: access refused for now, but it may be
    // granted shortly (a node just made whose udev rule has not run yet), so
    // another try in a moment may succeed.
    AccessPending,
};

// What a transfer did: the bytes moved, or why it failed in the system's own
// words. The transport judges no byte count; what a report must hold is the
// caller's business.
struct HidTransfer {
    std::size_t Bytes = 0; // report ID byte included
    HidFailure Failure = HidFailure::None;
    std::string Message; // the system's text when it failed

    bool Ok() const noexcept { return Failure == HidFailure::None; }
    explicit operator bool() const noexcept { return Ok(); }
    static HidTransfer Moved(std::size_t bytes) { return {bytes, HidFailure::None, {}}; }
    static HidTransfer Failed(HidFailure failure, std::string message)
    {
        return {0, failure == HidFailure::None ? HidFailure::Io : failure, std::move(message)};
    }
};

// "no access", "gone", "I/O error" or "access pending", for log lines.
const char* HidFailureName(HidFailure failure) noexcept;
// Access was refused, for good or for now.
constexpr bool IsAccessRefusal(HidFailure failure) noexcept
{
    return failure == HidFailure::NoAccess || failure == HidFailure::AccessPending;
}

// An open device. Calls may come from any one thread at a time (the owning
// HidDevice serialises them).
class HidHandle {
public:
    virtual ~HidHandle() = default;
    // Fills data[0..length) with the feature report whose ID is in data[0];
    // Bytes is what the device delivered (report ID byte included), never
    // more than length.
    virtual HidTransfer GetFeatureReport(std::uint8_t* data, std::size_t length) = 0;
    // Sends data[0..length) as a feature report, report ID in data[0].
    virtual HidTransfer SendFeatureReport(const std::uint8_t* data, std::size_t length) = 0;
};

// What an open did: a handle, or why there is none in the system's words.
// AccessPending asks the caller to try again shortly from its event loop; a
// backend never waits for access itself.
struct HidOpenResult {
    std::unique_ptr<HidHandle> Handle; // null when the open failed
    HidFailure Failure = HidFailure::None; // never None without a handle
    std::string Message; // why, for the user, when it failed

    bool Ok() const noexcept { return Handle != nullptr; }
    explicit operator bool() const noexcept { return Ok(); }
    static HidOpenResult Opened(std::unique_ptr<HidHandle> handle);
    static HidOpenResult Failed(HidFailure failure, std::string message);
};

// Keeps a device-change watch alive; destroying it stops the watch.
class HidChangeWatch {
public:
    virtual ~HidChangeWatch() = default;
};

// One source of HID devices: hidapi with udev on Linux, the Windows HID API,
// or the simulated sensor.
class HidBackend {
public:
    virtual ~HidBackend() = default;

    virtual std::vector<HidDeviceInfo> Enumerate() = 0;
    // Opens the device for reading and writing feature reports.
    virtual HidOpenResult Open(const std::string& path) = 0;
    // The longest feature report in bytes, report ID byte included, as the
    // device's report descriptor declares it; 0 when it cannot be known.
    virtual std::uint16_t FeatureReportByteLength(const std::string& path) = 0;
    // Calls onChange on the loop's thread whenever devices may have come or
    // gone. Returns null when the backend cannot watch (the caller then
    // falls back on polling).
    virtual std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop& loop, std::function<void()> onChange) = 0;
};
