#pragma once

#include <cstddef>

// Where each field sits in a record, byte 0 being ComID. Only the encoders
// and decoders of this folder use these. The settings travel at other places
// in the two directions; only Toffs shares its byte.
namespace record_layout {

namespace status { // status report, device to host
inline constexpr std::size_t Hum = 1;
inline constexpr std::size_t Temp = 2;
inline constexpr std::size_t Toffs = 3; // signed
inline constexpr std::size_t Ton = 4;
inline constexpr std::size_t Toff = 5;
inline constexpr std::size_t Hon = 6;
inline constexpr std::size_t Hoff = 7;
inline constexpr std::size_t ActLevel = 8;
inline constexpr std::size_t LevelOut = 9;
inline constexpr std::size_t DispTime = 10;
} // namespace status

namespace settings { // settings command, host to device
inline constexpr std::size_t Ton = 1;
inline constexpr std::size_t Toff = 2;
inline constexpr std::size_t Toffs = 3; // signed
inline constexpr std::size_t Hon = 4;
inline constexpr std::size_t Hoff = 5;
inline constexpr std::size_t ActLevel = 6;
inline constexpr std::size_t DispTime = 7;
} // namespace settings

} // namespace record_layout
