#pragma once

#include <cstdint>

#include "base_cmd.h"

// The settings the sensor keeps, as it keeps them: whole numbers in single
// bytes.
struct Settings {
    std::int8_t Toffs = 0; // temperature offset, °C (the window allows -5..5)
    std::uint8_t DispTime = 0; // the sensor's display time, s (1..10)
    std::uint8_t Ton = 0; // LEVEL output switch-on temperature, °C (0..50)
    std::uint8_t Toff = 0; // LEVEL output switch-off temperature, °C (0..50)
    std::uint8_t Hon = 0; // LEVEL output switch-on humidity, % (0..99)
    std::uint8_t Hoff = 0; // LEVEL output switch-off humidity, % (0..99)
    bool ActLevel = false; // the LEVEL output is active-high

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The settings command (ComID 3) that makes the sensor keep these settings.
sBaseCmd EncodeSettingsCommand(const Settings& settings) noexcept;
// What a settings command asks the sensor to keep (the device's side of
// EncodeSettingsCommand). The ComID is not examined.
Settings DecodeSettingsCommand(const sBaseCmd& command) noexcept;

// A control's value as the sensor takes a setting: truncated toward zero, of
// which the low 8 bits go out (so -5 becomes 0xFB). Not-a-number gives 0.
std::uint8_t SettingByte(double value) noexcept;
