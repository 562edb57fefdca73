#pragma once

#include "hid_backend.h"

// Real HID devices through the Windows HID class driver: SetupAPI lists the
// HID device interfaces, the HidD_* calls read identities and exchange
// feature reports, and a message-only window hears of devices coming and
// going. Needs no driver of our own: every HID device is served by the
// system's class driver.
//
// Calls come from the UI thread (listing, the watch) and, on open handles,
// from the worker; the backend keeps no state of its own between calls.
class WindowsHidBackend final : public HidBackend {
public:
    // Lists each present HID device whose attributes can be read; the listing
    // opens devices without access rights, so devices held by the system
    // (keyboards, mice) or by other programs are listed too.
    std::vector<HidDeviceInfo> Enumerate() override;
    // Opens for reading and writing; access denied fails as NoAccess.
    HidOpenResult Open(const std::string& path) override;
    // HidP_GetCaps' FeatureReportByteLength from the device's preparsed data.
    std::uint16_t FeatureReportByteLength(const std::string& path) override;
    // A message-only window on the calling thread, which must be the loop's
    // thread and pump its Windows messages (Qt's loop does).
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop& loop, std::function<void()> onChange) override;
};
