#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hid_event_loop.h"

// What a backend lists for one HID device.
struct HidDeviceInfo {
    std::string Path;  // opaque, unique while the device is present
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
    std::u16string VendorName;   // USB manufacturer string
    std::u16string ProductName;  // USB product string
};

// An open device. Calls may come from any one thread at a time (the owning
// HidDevice serialises them).
class HidHandle {
public:
    virtual ~HidHandle() = default;
    // Fills data[0..length) with the feature report whose ID is in data[0].
    // Returns the number of bytes the device delivered (report ID byte
    // included), or -1 on failure.
    virtual int GetFeatureReport(std::uint8_t* data, std::size_t length) = 0;
    // Sends data[0..length) as a feature report, report ID in data[0].
    // Returns the number of bytes sent, or -1 on failure.
    virtual int SendFeatureReport(const std::uint8_t* data, std::size_t length) = 0;
};

struct HidOpenResult {
    std::unique_ptr<HidHandle> Handle;  // null when the open failed
    std::string Error;                  // why, for the user, when it failed
    bool PermissionDenied = false;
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
