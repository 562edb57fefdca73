#pragma once

#include <functional>
#include <memory>

#include "hid_backend.h"
#include "manual_event_loop.h"
#include "sensor_fleet.h"

class SimulatedBackend;

// Everything a reading program runs on: a backend (the platform's real one
// or simulated sensors), the event loop the controller uses, and the fleet.
// Made and run on the program's main thread.
class FleetSession {
public:
    static constexpr int kTickMs = 100;
    static constexpr int kMaxSimulated = 64;

    // simulated > 0: that many simulated sensors ("sim-1" ... with readings
    // 20+i °C and 40+i %); otherwise the platform's devices. Null backend
    // (no HID on this system) gives a fleet that finds nothing.
    explicit FleetSession(int simulated);
    ~FleetSession();
    FleetSession(const FleetSession&) = delete;
    FleetSession& operator=(const FleetSession&) = delete;

    SensorFleet& Fleet() noexcept { return *fleet_; }
    // With simulated sensors: pulls out the last one still plugged in, as a
    // user pulls a sensor (so what a pulled sensor does can be tried without
    // hardware); false when there is none left or the sensors are real.
    bool UnplugSimulated();
    // Ticks the loop and the fleet every 100 ms until stop() is true; each
    // tick ends with afterTick (may be empty).
    void Run(const std::function<bool()>& stop, const std::function<void()>& afterTick);

private:
    std::unique_ptr<HidBackend> backend_;
    std::unique_ptr<HidBackend> polled_; // the real backend without its change watch
    SimulatedBackend* simulated_ = nullptr; // backend_ when the sensors are simulated
    int pluggedSimulated_ = 0;
    ManualEventLoop loop_;
    std::unique_ptr<SensorFleet> fleet_;
};

// Simulated sensors in a backend of their own: sensor i (1-based) at path
// "sim:sensor<i>", port "sim-<i>", reading 20+i °C and 40+i %.
std::unique_ptr<HidBackend> MakeSimulatedSensors(int count);
