#pragma once

#include <memory>
#include <string>

#include "link_timing.h"
#include "manual_event_loop.h"
#include "simulated_backend.h"
#include "simulated_sensor.h"
#include "tap_backend.h"
#include "usb_link.h"

// A link over simulated devices: installs a manual event loop, the simulated
// backend (behind a tap) and the given timing for its lifetime. The UI
// thread's event loop runs only when Run() is called.
class LinkRig {
public:
    explicit LinkRig(LinkTiming& timing);
    ~LinkRig();
    LinkRig(const LinkRig&) = delete;
    LinkRig& operator=(const LinkRig&) = delete;

    // A sensor with the sensor's identity at path, plugged in.
    std::shared_ptr<SimulatedSensor> PlugSensor(const std::string& path = "sim:sensor0");
    // A sensor whose identity is changed by the caller, plugged in.
    std::shared_ptr<SimulatedSensor> PlugLookAlike(HidDeviceInfo info);
    void PlugMouse(const std::string& path = "sim:mouse0");
    void Replug(const std::shared_ptr<SimulatedSensor>& sensor) { Backend.Plug(sensor); }
    void Unplug(const std::string& path) { Backend.Unplug(path); }

    MJvUSB& MakeLink(MJvUSB::WorkerMode mode = MJvUSB::WorkerMode::Manual);
    MJvUSB& Link() { return *link_; }
    void DestroyLink() { link_.reset(); }
    // Lets the controller report what happened.
    int Run() { return Loop.RunPending(); }
    // The path of the device held, or "" for none.
    std::string HeldPath() const;

    ManualEventLoop Loop;
    SimulatedBackend Backend;
    TapBackend Tap{Backend};

private:
    HidBackend* previousBackend_;
    HidEventLoop* previousLoop_;
    LinkTiming* previousTiming_;
    std::unique_ptr<MJvUSB> link_;
};
