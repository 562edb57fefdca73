#pragma once

#include <cstddef>
#include <cstdint>

// The 32-byte record exchanged with the sensor and between the UI thread and
// the worker. Single bytes only, so byte order never matters. What the bytes
// mean is status_report.h's and settings.h's business.
struct sBaseCmd {
    std::uint8_t ComID;
    std::uint8_t Payload[30];
    std::uint8_t Marker;

    // Bytes that carry no information go out as zeros.
    sBaseCmd() noexcept : ComID(0), Payload{}, Marker(kMarker) { }

    // Byte k of the record, 0..31.
    std::uint8_t& operator[](std::size_t k) noexcept { return reinterpret_cast<std::uint8_t*>(this)[k]; }
    std::uint8_t operator[](std::size_t k) const noexcept { return reinterpret_cast<const std::uint8_t*>(this)[k]; }

    static constexpr std::uint8_t kMarker = 0xAB;
    static constexpr std::size_t kSize = 32;
};

static_assert(sizeof(sBaseCmd) == sBaseCmd::kSize, "sBaseCmd must be exactly 32 bytes");
static_assert(offsetof(sBaseCmd, Marker) == 31, "Marker must be byte 31");

// Record kinds (ComID).
inline constexpr std::uint8_t kComStatus = 2; // status request (to device), status report (from device)
inline constexpr std::uint8_t kComSettings = 3; // settings command (to device)
