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

// The name the save dialog suggests: "sotra-settings-usb-1-1.4.json", the
// port id's characters other than ASCII letters, digits, '.' and '-' as '_'
// (an id made of a device path may hold ':', '?' or a backslash, which no
// Windows file name may), the id cut to 64 of them.
std::string SettingsFileName(std::string_view sensor);

// The file read back, or why not: the reason is in Russian, the window's
// language, and names the field at fault. Refused: text that is not JSON or
// not this format, a key twice in one object (which of its values counts
// would be a guess), a newer version, a missing field or one of the wrong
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
// The ids are compared as the file holds them, byte for byte, the sensor's
// own as SettingsFileText would write it; the warning shows both escaped
// (ShownText), so two that differ never look the same.
std::string OtherSensorWarning(const SettingsFile& file, std::string_view sensor);
