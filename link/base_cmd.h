#pragma once

#include <cstddef>
#include <cstdint>

// The 32-byte record exchanged with the sensor and between the UI thread and
// the worker. Single bytes only, so byte order never matters.
struct sBaseCmd {
    std::uint8_t ComID;
    std::uint8_t Payload[30];
    std::uint8_t Marker;

    // Bytes that carry no information go out as zeros.
    sBaseCmd() noexcept : ComID(0), Payload{}, Marker(kMarker) {}

    // Byte k of the record, 0..31.
    std::uint8_t& operator[](std::size_t k) noexcept { return reinterpret_cast<std::uint8_t*>(this)[k]; }
    std::uint8_t operator[](std::size_t k) const noexcept { return reinterpret_cast<const std::uint8_t*>(this)[k]; }

    static constexpr std::uint8_t kMarker = 0xAB;
    static constexpr std::size_t kSize = 32;
};

static_assert(sizeof(sBaseCmd) == sBaseCmd::kSize, "sBaseCmd must be exactly 32 bytes");
static_assert(offsetof(sBaseCmd, Marker) == 31, "Marker must be byte 31");

// Record kinds (ComID).
inline constexpr std::uint8_t kComStatus = 2;    // status request (to device), status report (from device)
inline constexpr std::uint8_t kComSettings = 3;  // settings command (to device)

// Byte positions of the status report (device to host).
namespace StatusReport {
inline constexpr std::size_t Hum = 1;
inline constexpr std::size_t Temp = 2;
inline constexpr std::size_t Toffs = 3;  // signed
inline constexpr std::size_t Ton = 4;
inline constexpr std::size_t Toff = 5;
inline constexpr std::size_t Hon = 6;
inline constexpr std::size_t Hoff = 7;
inline constexpr std::size_t ActLevel = 8;
inline constexpr std::size_t LevelOut = 9;
inline constexpr std::size_t DispTime = 10;
} // namespace StatusReport

// Byte positions of the settings command (host to device). The settings sit
// elsewhere than in the report; only Toffs shares its place.
namespace SettingsCommand {
inline constexpr std::size_t Ton = 1;
inline constexpr std::size_t Toff = 2;
inline constexpr std::size_t Toffs = 3;  // signed
inline constexpr std::size_t Hon = 4;
inline constexpr std::size_t Hoff = 5;
inline constexpr std::size_t ActLevel = 6;
inline constexpr std::size_t DispTime = 7;
} // namespace SettingsCommand

// Feature report framing: report ID 0 in byte 0, the record in bytes 1..32.
inline constexpr std::uint8_t kReportId = 0;
inline constexpr std::size_t kMinFeatureReportLength = 1 + sBaseCmd::kSize;  // 33
