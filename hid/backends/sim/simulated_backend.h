#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid_backend.h"
#include "simulated_sensor.h"

// A backend whose devices are simulated sensors (or look-alikes with other
// identities, such as a mouse). Plugging and unplugging notify the change
// watch through the event loop, as udev would.
//
// Thread-safe: Unplug may be called from inside a transfer on the worker.
class SimulatedBackend final : public HidBackend {
public:
    SimulatedBackend();
    ~SimulatedBackend() override;

    // Makes the device present. A sensor can be plugged again after Unplug.
    void Plug(std::shared_ptr<SimulatedSensor> sensor);
    // A listed device with no feature reports (a mouse, a keyboard).
    void PlugOther(HidDeviceInfo info);
    // Takes the device with this path away; its open handles fail from now on.
    void Unplug(const std::string& path);
    // Makes Open fail for this path (as with a hidraw node of root's); empty
    // error clears it.
    void DenyOpen(const std::string& path, std::string error, bool permissionDenied = true);

    std::vector<HidDeviceInfo> Enumerate() override;
    HidOpenResult Open(const std::string& path) override;
    std::uint16_t FeatureReportByteLength(const std::string& path) override;
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop& loop, std::function<void()> onChange) override;

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with open handles and watches
};
