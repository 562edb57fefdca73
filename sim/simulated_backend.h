#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid_backend.h"
#include "simulated_sensor.h"

struct SimulatedBackendState; // shared with open handles and watches

// A backend whose devices are simulated sensors (or look-alikes with other
// identities, such as a mouse). Plugging and unplugging notify the change
// watch through the event loop, as udev would.
//
// Enumerate lists the plugged devices in plug order. A handle forwards to
// its sensor while that plugging lasts: after Unplug it fails for good, and
// a sensor plugged again needs a new Open. A transfer during which the
// device is unplugged fails. Other devices open but have no feature reports.
// Watches and handles share the backend's state, so either may outlive it.
//
// Thread-safe: Unplug may be called from inside a transfer on the worker.
class SimulatedBackend final : public HidBackend {
public:
    SimulatedBackend();
    ~SimulatedBackend() override;

    // Makes the device present under the path of its Info(). A sensor can be
    // plugged again after Unplug. Plugging a path that is present does
    // nothing.
    void Plug(std::shared_ptr<SimulatedSensor> sensor);
    // A listed device with no feature reports (a mouse, a keyboard).
    void PlugOther(HidDeviceInfo info);
    // Takes the device with this path away; its open handles fail from now on.
    void Unplug(const std::string& path);
    // Makes Open fail for this path with message (by default as with a
    // hidraw node of root's); an empty message clears it.
    void DenyOpen(const std::string& path, std::string message, HidFailure failure = HidFailure::NoAccess);
    // Makes Open fail as for a node just made whose udev rule has not run
    // yet: AccessPending. DenyOpen with an empty message grants it (the rule
    // has run).
    void DenyOpenForNow(const std::string& path, std::string message);

    std::vector<HidDeviceInfo> Enumerate() override;
    HidOpenResult Open(const std::string& path) override;
    std::uint16_t FeatureReportByteLength(const std::string& path) override;
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop& loop, std::function<void()> onChange) override;

private:
    std::shared_ptr<SimulatedBackendState> state_;
};
