#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base_cmd.h"

// How one record travels in one HID feature report: report ID 0 in byte 0,
// the record in bytes 1..32, zeros after it when sending.
inline constexpr std::uint8_t kReportId = 0;
inline constexpr std::size_t kMinFeatureReportLength = 1 + sBaseCmd::kSize; // 33
// Where the record's marker sits in a report.
inline constexpr std::size_t kMarkerReportByte = 1 + offsetof(sBaseCmd, Marker); // 32

// True when feature reports of this length (report ID included) have room
// for the record. The one test of "long enough", for declared lengths and
// for byte counts a transfer returned alike.
constexpr bool CanCarryRecord(std::size_t featureReportLength) noexcept
{
    return featureReportLength >= kMinFeatureReportLength;
}

// Writes report[0..length): zeros, report ID 0, the record in bytes 1..32.
// False, writing nothing, when length cannot carry the record.
bool FrameRecord(const sBaseCmd& record, std::uint8_t* report, std::size_t length) noexcept;

// The record a received report carries: report bytes 1..32, when at least
// received bytes arrived that can carry it and report byte 32 is the marker.
// Report byte 0 is not examined.
std::optional<sBaseCmd> UnframeRecord(const std::uint8_t* report, std::size_t received) noexcept;
