#pragma once

#include <cstdint>
#include <optional>

#include "base_cmd.h"
#include "settings.h"

// What the sensor reports about itself: its readings, the LEVEL output and
// every setting it keeps.
struct StatusReport {
    std::uint8_t Hum = 0; // relative humidity, %
    std::uint8_t Temp = 0; // temperature, °C (the sensor reports none below zero)
    std::int8_t Toffs = 0;
    std::uint8_t Ton = 0;
    std::uint8_t Toff = 0;
    std::uint8_t Hon = 0;
    std::uint8_t Hoff = 0;
    bool ActLevel = false;
    bool LevelOut = false; // the LEVEL output is on now
    std::uint8_t DispTime = 0;

    // The settings part of the report.
    Settings KeptSettings() const noexcept { return {Toffs, DispTime, Ton, Toff, Hon, Hoff, ActLevel}; }
    void SetKeptSettings(const Settings& settings) noexcept;

    friend bool operator==(const StatusReport&, const StatusReport&) = default;
};

// The status report record (ComID 2) a sensor in this state sends.
sBaseCmd EncodeStatusReport(const StatusReport& report) noexcept;
// The status report a record carries; none when it is not one (ComID other
// than 2). Bytes 11..30 are not read.
std::optional<StatusReport> DecodeStatusReport(const sBaseCmd& record) noexcept;

// The status request (ComID 2) the host sends; every other byte is zero but
// the marker.
sBaseCmd MakeStatusRequest() noexcept;
