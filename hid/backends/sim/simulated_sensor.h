#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base_cmd.h"
#include "hid_backend.h"

// What the simulated sensor measures and keeps.
struct SensorState {
    std::uint8_t Hum = 45;
    std::uint8_t Temp = 22;
    std::int8_t Toffs = 0;
    std::uint8_t Ton = 10;
    std::uint8_t Toff = 50;
    std::uint8_t Hon = 10;
    std::uint8_t Hoff = 90;
    std::uint8_t ActLevel = 1;
    std::uint8_t LevelOut = 0;
    std::uint8_t DispTime = 5;
};

// A device that behaves like the real sensor on the wire: it answers a
// feature-report read with its status report, stores a settings command and
// switches its LEVEL output from its thresholds. Tests and the demo steer it.
//
// Thread-safe: the worker transfers while the UI thread or a test steers.
class SimulatedSensor {
public:
    explicit SimulatedSensor(std::string path = "sim:sensor0");
    SimulatedSensor(const SimulatedSensor&) = delete;
    SimulatedSensor& operator=(const SimulatedSensor&) = delete;

    // The identity it is listed with; by default the sensor's own
    // (16c0:05df, "morvena", "Sotra Sens"). Change it to make look-alikes.
    HidDeviceInfo Info() const;
    void SetInfo(HidDeviceInfo info);

    // Device side, as a backend handle calls it. Same contract as HidHandle.
    int GetFeatureReport(std::uint8_t* data, std::size_t length);
    int SendFeatureReport(const std::uint8_t* data, std::size_t length);

    // Steering.
    SensorState State() const;
    void SetState(const SensorState& state);
    void SetReading(std::uint8_t temp, std::uint8_t hum);
    // The next n transfers (reads or writes) fail.
    void FailNextTransfers(int n);
    // Reports go out with a marker other than 0xAB while set.
    void SetWrongMarker(bool wrong);
    // The feature report length the device declares (33 by default).
    void SetFeatureReportByteLength(std::uint16_t length);
    std::uint16_t FeatureReportByteLength() const;
    // Called (once) from inside the next transfer, before it fails: lets a
    // test unplug the device in the middle of a transfer.
    void OnNextTransfer(std::function<void()> action);

    // What arrived: every record sent to the device, in order.
    std::vector<sBaseCmd> ReceivedCommands() const;
    int ReadCount() const;
    int WriteCount() const;

private:
    void UpdateLevelOut();  // under lock_

    mutable std::mutex lock_;
    HidDeviceInfo info_;
    SensorState state_;
    int failNext_ = 0;
    bool wrongMarker_ = false;
    std::uint16_t featureLength_ = 33;
    std::function<void()> onNextTransfer_;
    std::vector<sBaseCmd> received_;
    int reads_ = 0;
    int writes_ = 0;
};
