#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hid_backend.h"
#include "hid_device.h"
#include "hid_event_loop.h"

// Why the last check-out of a device failed, for the user.
struct HidCheckOutFailure {
    std::string Path;
    std::string Reason;
    bool PermissionDenied = false;
};

// Lists the HID devices of a backend, tells of arrivals and departures, and
// lends devices out (check-out / check-in).
//
// Everything runs on the thread that made the controller, through its
// HidEventLoop. Construction reports nothing; once the loop runs, every
// device present is reported through OnArrival. Each device change is then
// processed in one pass: first every listed device that has gone is closed,
// marked unplugged and its OnUnplug called (a gone device that is checked out
// stays listed until it is checked in); then each new device in turn is
// appended to the list and reported through OnArrival.
class HidController {
public:
    using EnumerateEvent = std::function<bool(HidDevice& device, int index)>;
    using DeviceEvent = std::function<void(HidDevice& device)>;

    // Uses HidPlatform's backend and loop.
    HidController();
    HidController(HidBackend& backend, HidEventLoop& loop);
    // Stops all events and frees every listed device, checked out or not,
    // without calling OnUnplug.
    ~HidController();
    HidController(const HidController&) = delete;
    HidController& operator=(const HidController&) = delete;

    void SetOnEnumerate(EnumerateEvent handler) { onEnumerate_ = std::move(handler); }
    void SetOnArrival(DeviceEvent handler) { onArrival_ = std::move(handler); }
    // Also hands the handler to the devices already listed.
    void SetOnDeviceUnplug(DeviceEvent handler);

    // Calls OnEnumerate for each listed device that is plugged in, in list
    // order, until the handler returns false.
    void Enumerate();
    // Sets device to null, then lends the device at index if it exists and is
    // not checked out (opening it); false otherwise.
    bool CheckOutByIndex(HidDevice*& device, int index);
    // Gives the device back (closing it) or frees it if it is gone; sets
    // device to null. Does nothing for null.
    void CheckIn(HidDevice*& device);

    // Looks for arrived and departed devices now. The change watch calls this;
    // tests may too.
    void DeviceChange();

    int Count() const noexcept { return static_cast<int>(devices_.size()); }
    HidDevice* Device(int index) const noexcept;
    // The reason the last failed check-out gave, if any.
    const HidCheckOutFailure* LastCheckOutFailure() const noexcept;

private:
    void StartWatching();

    HidBackend& backend_;
    HidEventLoop& loop_;
    std::vector<std::unique_ptr<HidDevice>> devices_;
    EnumerateEvent onEnumerate_;
    DeviceEvent onArrival_;
    DeviceEvent onDeviceUnplug_;
    std::unique_ptr<HidChangeWatch> watch_;
    HidEventLoop::Handle firstListing_ = 0;
    HidEventLoop::Handle pollTimer_ = 0;
    bool inDeviceChange_ = false;
    bool changePending_ = false;
    std::unique_ptr<HidCheckOutFailure> lastFailure_;
};
