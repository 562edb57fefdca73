#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base_cmd.h"
#include "hid_backend.h"
#include "level_output.h"
#include "status_report.h"

// What the simulated sensor measures and keeps: what it reports. A new one
// reads 22 °C and 45 % with the settings a sensor leaves the factory with.
struct SensorState : StatusReport {
    SensorState() noexcept
        : StatusReport{.Hum = 45,
              .Temp = 22,
              .Toffs = 0,
              .Ton = 10,
              .Toff = 50,
              .Hon = 10,
              .Hoff = 90,
              .ActLevel = true,
              .LevelOut = false,
              .DispTime = 5}
    { }
};

// A device that behaves like the real sensor on the wire: it answers a
// feature-report read with its status report, stores a settings command and
// switches its LEVEL output from its thresholds. Tests and the demo steer it.
//
// Reads: report ID 0 in byte 0, the status record in bytes 1..32 (marker
// 0xAB in byte 32), zeros after it; like hidraw it fills and returns
// min(length, FeatureReportByteLength()) bytes and never writes past length.
// A request for another report ID fails.
// Writes: a report of at least 33 bytes with report ID 0; the record in
// bytes 1..32 is kept (ReceivedCommands); ComID 3 stores Ton, Toff, Toffs,
// Hon, Hoff, ActLevel and DispTime, any other ComID changes nothing.
//
// LEVEL output: as LevelOutput describes, recomputed on every new reading or
// settings change (SetState too, so the LevelOut given to SetState is
// ignored). The offset Toffs is stored and reported only: Temp is taken as
// already corrected.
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
    // ReadCount and WriteCount count every call, failed ones included.
    int GetFeatureReport(std::uint8_t* data, std::size_t length);
    int SendFeatureReport(const std::uint8_t* data, std::size_t length);

    // Steering.
    SensorState State() const;
    void SetState(const SensorState& state);
    void SetReading(std::uint8_t temp, std::uint8_t hum);
    // The next n transfers (reads or writes) fail.
    void FailNextTransfers(int n);
    // Reports go out with a marker other than 0xAB (kWrongMarker) while set.
    void SetWrongMarker(bool wrong);
    // The feature report length the device declares (33 by default).
    void SetFeatureReportByteLength(std::uint16_t length);
    std::uint16_t FeatureReportByteLength() const;
    // Called (once) from inside the next transfer, before it answers: lets a
    // test unplug the device in the middle of a transfer, which then fails.
    // It runs without the sensor's lock held, so it may steer the sensor.
    void OnNextTransfer(std::function<void()> action);

    // What arrived: every record sent to the device, in order.
    std::vector<sBaseCmd> ReceivedCommands() const;
    // What arrived since the last take, which the sensor then forgets: lets a
    // long run check as it goes without the record growing.
    std::vector<sBaseCmd> TakeReceivedCommands();
    int ReadCount() const;
    int WriteCount() const;

    static constexpr std::uint8_t kWrongMarker = 0xAA;

private:
    void UpdateLevelOut(); // under lock_
    // Takes the OnNextTransfer action, if any, and runs it unlocked.
    void RunNextTransferAction();
    // True when the transfer is to fail now (counts it down); under lock_.
    bool ConsumeFailure();

    mutable std::mutex lock_;
    HidDeviceInfo info_;
    SensorState state_;
    int failNext_ = 0;
    bool wrongMarker_ = false;
    std::uint16_t featureLength_ = 33;
    LevelOutput level_;
    std::function<void()> onNextTransfer_;
    std::vector<sBaseCmd> received_;
    int reads_ = 0;
    int writes_ = 0;
};
