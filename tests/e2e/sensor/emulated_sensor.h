#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base_cmd.h"
#include "level_output.h"
#include "status_report.h"

// The device side of the emulated sensor: what it measures and keeps, how it
// answers feature-report requests, and what a test can make it do. No I/O
// here; the USB plumbing around it lives in SensorEmulator.
//
// The sensor has one 32-byte feature report without a report ID.
// GET_REPORT(feature) answers the status report; SET_REPORT(feature) with a
// settings command (ComID 3, marker 0xAB) stores the seven settings, any
// other record is only counted.
//
// LEVEL output: the simulated sensor's rule (LevelOutput), recomputed
// whenever a reading or a setting changes.
class EmulatedSensor {
public:
    // Fields a test may set, by the names the control channel uses.
    enum class Field { Hum, Temp, Toffs, Ton, Toff, Hon, Hoff, ActLevel, DispTime, Marker, ComID };

    struct Counters {
        int GetReports = 0; // feature reports answered
        int StalledGets = 0; // feature report requests stalled
        int SetReports = 0; // feature reports received
        int StalledSets = 0; // feature report sends stalled
        int SettingsCommands = 0; // settings commands stored
    };

    // Starts with readings and settings unlike the window's initial values,
    // so a test can tell shown values from defaults.
    EmulatedSensor();

    static std::optional<Field> FieldByName(std::string_view name);
    // Sets a field; the value is taken modulo 256 (so -5 gives 0xFB).
    void Set(Field field, int value);

    // The next n feature-report requests of that kind are stalled.
    void StallNextGets(int n) { stallGets_ = n > 0 ? n : 0; }
    void StallNextSets(int n) { stallSets_ = n > 0 ? n : 0; }
    int PendingGetStalls() const { return stallGets_; }
    int PendingSetStalls() const { return stallSets_; }

    // GET_REPORT(feature, report ID 0): the report, or nothing to stall.
    std::optional<sBaseCmd> AnswerGetFeature();
    // SET_REPORT(feature): whether to stall it (counted down); call before
    // taking the data stage.
    bool StallSetFeature();
    // The data of an accepted SET_REPORT(feature): the 32 record bytes (fewer
    // are padded with zeros, more are cut).
    void ReceiveSetFeature(const std::uint8_t* data, std::size_t length);

    // The status report record as the device would send it now.
    sBaseCmd CurrentReport() const;
    // The last settings command stored and the last record received.
    const std::optional<sBaseCmd>& LastSettingsCommand() const { return lastSettings_; }
    const std::optional<sBaseCmd>& LastReceived() const { return lastReceived_; }
    const Counters& Count() const { return counters_; }

    // Everything above as name/value pairs for the control channel; records
    // as 64 hex digits.
    std::vector<std::pair<std::string, std::string>> Describe() const;

private:
    void UpdateLevelOut();

    StatusReport state_{.Hum = 45,
        .Temp = 23,
        .Toffs = -2,
        .Ton = 25,
        .Toff = 22,
        .Hon = 70,
        .Hoff = 60,
        .ActLevel = false,
        .LevelOut = false,
        .DispTime = 3};
    // What a test may break on the wire beyond what a sensor's state says.
    std::uint8_t marker_ = sBaseCmd::kMarker;
    std::uint8_t comId_ = kComStatus;
    LevelOutput level_;

    int stallGets_ = 0;
    int stallSets_ = 0;
    Counters counters_;
    std::optional<sBaseCmd> lastSettings_;
    std::optional<sBaseCmd> lastReceived_;
};

// A record as 64 lower-case hex digits.
std::string RecordToHex(const sBaseCmd& record);
