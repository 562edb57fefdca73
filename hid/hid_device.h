#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "hid_backend.h"

struct HidAttributes {
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
};

struct HidCaps {
    // Length of one feature report in bytes, report ID byte included; 0 when
    // the capabilities cannot be had.
    std::uint16_t FeatureReportByteLength = 0;
};

class HidController;

// One HID device listed by a HidController. The controller owns it; the
// link only checks it out and in.
//
// Threads: names, attributes and state are read on the controller's thread.
// Caps, GetFeature and SetFeature may run on another thread (the worker)
// while the device is checked out; they and the closing at check-in or
// unplug serialise on the device's own lock, so a device that goes away
// mid-transfer fails the transfer instead of pulling the handle from under
// it. That lock is the innermost of the program's: it is taken inside the
// link's DeviceLock, and nothing but the backend is called while it is held.
class HidDevice {
public:
    using UnplugEvent = std::function<void(HidDevice&)>;

    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;
    ~HidDevice();

    const std::string& Path() const noexcept { return info_.Path; }
    const HidAttributes& Attributes() const noexcept { return attributes_; }
    // USB strings, read once when the device was listed and remembered.
    const std::u16string& VendorName() const noexcept { return info_.VendorName; }
    const std::u16string& ProductName() const noexcept { return info_.ProductName; }
    const std::string& PortId() const noexcept { return info_.PortId; }
    const std::string& Serial() const noexcept { return info_.Serial; }

    bool IsPluggedIn() const noexcept { return pluggedIn_.load(); }
    bool IsCheckedOut() const noexcept { return checkedOut_; }

    // Fills caps from the report descriptor; asked once, then kept. A
    // length of 0 (unknown) is not kept, so a later call asks again.
    void Caps(HidCaps& caps);
    // Asks the device for the feature report whose ID is in report[0],
    // filling at most size bytes; the result counts the bytes that came.
    // Opens the handle when it is not open; fails when the device is gone or
    // not checked out.
    HidTransfer GetFeature(void* report, std::size_t size);
    // Sends report[0..size) as a feature report; the same opening and
    // failure rules as GetFeature.
    HidTransfer SetFeature(const void* report, std::size_t size);

    // Called once in the object's life when the device is found gone.
    UnplugEvent OnUnplug;

private:
    friend class HidController;
    HidDevice(HidBackend& backend, HidDeviceInfo info);

    // Opens the handle unless it is open; false with the typed reason if it
    // cannot.
    bool OpenHandle(HidOpenResult* failure);
    bool OpenHandleLocked(HidOpenResult* failure); // under ioLock_
    // Checked out and open, or why a transfer cannot be made; under ioLock_.
    HidTransfer ReadyForTransfer();
    void Close();
    // The device has gone: no transfer may open it again.
    void MarkGone();
    // Checking in also closes the handle, in the same step.
    void SetCheckedOut(bool checkedOut);

    HidBackend& backend_;
    HidDeviceInfo info_;
    HidAttributes attributes_;
    std::atomic<bool> pluggedIn_{true};
    bool checkedOut_ = false; // written on the controller's thread under ioLock_

    std::mutex ioLock_; // guards handle_ and the caps cache
    std::unique_ptr<HidHandle> handle_;
    bool capsKnown_ = false;
    HidCaps caps_;
};
