#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings.h"

// A sensor's settings kept in a small JSON file (docs/settings-file.md), to
// be loaded back onto it or onto a replacement unit.
struct SettingsFile {
    std::string Sensor; // the port id of the sensor they were saved from
    std::int64_t SavedMs = 0; // UTC, ms since the epoch
    Settings Kept;
};

// The file's text: UTF-8, numbers in the C locale's form, a newline at the
// end.
std::string SettingsFileText(const SettingsFile& file);

// The file read back, or why not: the reason is in Russian, the window's
// language, and names the field at fault. Refused: text that is not JSON or
// not this format, a newer version, a missing field or one of the wrong
// type, a value outside what the window lets the user set (the sensor's
// ranges), a time that is no time, a sensor id over 256 bytes; and anything
// over kSettingsFileMaxBytes.
struct SettingsFileRead {
    std::optional<SettingsFile> File;
    std::string Error;
};
SettingsFileRead ReadSettingsFile(std::string_view text);

inline constexpr std::size_t kSettingsFileMaxBytes = 64 * 1024;

// When the file was saved from another sensor than the one it is to go onto,
// the warning for the user to confirm (loading settings onto a replacement
// unit is what the file is for, so this is no refusal); empty otherwise.
std::string OtherSensorWarning(const SettingsFile& file, std::string_view sensor);
