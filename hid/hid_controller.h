#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hid_access_retry.h"
#include "hid_backend.h"
#include "hid_device.h"
#include "hid_event_loop.h"

// Lists the HID devices of a backend, tells of arrivals and departures, and
// lends devices out (check-out / check-in).
//
// Everything runs on the thread that made the controller, through its
// HidEventLoop. Construction reports nothing; once the loop runs, every
// device present is reported through OnArrival. Each device change is then
// processed in one pass: first every listed device that has gone is closed,
// marked unplugged and its OnUnplug called (a gone device that is checked out
// stays listed until it is checked in); then each new device in turn is
// appended to the list and reported through OnArrival. Without a change
// watch from the backend the controller looks for changes every second.
//
// A device whose open was denied for now (the backend expects access soon,
// as when a udev rule has not run yet) is offered again through OnAccessRetry
// from a timer and after each device change, never by waiting, until it is
// checked out, its denial becomes final, it has been tried for
// kAccessRetryWindowMs, or the handler lets it be. HidAccessRetry keeps that
// policy and the memory of failed check-outs.
//
// Handlers may call Enumerate, CheckOutByIndex, CheckIn and DeviceChange; a
// device is never freed while a handler that was given it runs (one freed by
// a handler is freed once the outermost pass over the list ends).
class HidController {
public:
    using EnumerateEvent = std::function<bool(HidDevice& device, int index)>;
    using DeviceEvent = std::function<void(HidDevice& device)>;
    using RetryEvent = std::function<void(HidDevice& device, int index)>;

    static constexpr int kAccessRetryMs = HidAccessRetry::kRetryMs;
    static constexpr int kAccessRetryWindowMs = HidAccessRetry::kWindowMs;

    // Uses HidPlatform's backend and loop; with none installed it finds no
    // devices.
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
    // Offers a device whose access was pending for another check-out; the
    // handler calls CheckOutByIndex if it still wants the device. Without a
    // handler nothing is tried again.
    void SetOnAccessRetry(RetryEvent handler) { onAccessRetry_ = std::move(handler); }

    // Calls OnEnumerate for each listed device that is plugged in, in list
    // order, until the handler returns false.
    void Enumerate();
    // Sets device to null, then lends the device at index if it exists, is
    // plugged in and not checked out (opening it); false otherwise. A failed
    // open is kept for LastCheckOutFailure and logged (the same failure
    // again is not logged again).
    bool CheckOutByIndex(HidDevice*& device, int index);
    // Gives the device back (closing it) or frees it if it is gone; sets
    // device to null. Does nothing for null.
    void CheckIn(HidDevice*& device);

    // Looks for arrived and departed devices now. The change watch calls this;
    // tests may too. Called while it runs (from a handler), it runs once more
    // after the current pass instead of nesting.
    void DeviceChange();

    int Count() const noexcept { return static_cast<int>(devices_.size()); }
    HidDevice* Device(int index) const noexcept;
    // The reason the last failed open at check-out gave, if any; null again
    // after a successful check-out.
    const HidCheckOutFailure* LastCheckOutFailure() const noexcept;

private:
    class IterationGuard;

    void StartWatching();
    // Wraps fn so that it does nothing once this controller is gone.
    HidEventLoop::Callback WhileAlive(void (HidController::*fn)());
    void FirstListing();
    void ProcessChange();
    int IndexOf(const HidDevice* device) const noexcept;
    bool IsListedAndPlugged(const std::string& path) const;
    // Takes a device out of the list and frees it, or keeps it until the
    // outermost pass over the list ends.
    void Drop(HidDevice* device);
    // Offers each device waiting for access to OnAccessRetry once.
    void RetryAccess();

    HidBackend& backend_;
    HidEventLoop& loop_;
    std::vector<std::unique_ptr<HidDevice>> devices_;
    EnumerateEvent onEnumerate_;
    DeviceEvent onArrival_;
    DeviceEvent onDeviceUnplug_;
    RetryEvent onAccessRetry_;
    std::unique_ptr<HidChangeWatch> watch_;
    HidEventLoop::Handle firstListing_ = 0;
    HidEventLoop::Handle pollTimer_ = 0;
    bool inDeviceChange_ = false;
    bool changePending_ = false;
    int iterationDepth_ = 0; // nested passes over devices_
    std::vector<std::unique_ptr<HidDevice>> dropped_; // freed when the depth is 0
    std::shared_ptr<HidController*> alive_; // posted calls hold it weakly
    HidAccessRetry accessRetry_; // its timer calls back while alive_ lives
};
