#include "reading_fields.h"

#include <charconv>
#include <cmath>

namespace {

// The settings (toffs_c to active_high) are diagnostics in Home Assistant,
// with no state class: no series worth statistics.
const ReadingField kFields[] = {
    {"temperature_c", "sotra_temperature_celsius", "Temperature the sensor measures.",
        [](const StatusReport& r) { return int{r.Temp}; },
        {"Temperature", "°C", "temperature", "measurement", false, false}},
    {"humidity_pct", "sotra_relative_humidity_percent", "Relative humidity the sensor measures.",
        [](const StatusReport& r) { return int{r.Hum}; },
        {"Humidity", "%", "humidity", "measurement", false, false}},
    {"level_out", "sotra_level_output_on", "1 while the sensor's LEVEL output is on.",
        [](const StatusReport& r) { return r.LevelOut ? 1 : 0; },
        {"LEVEL output", nullptr, "running", nullptr, true, false}},
    {"toffs_c", "sotra_setting_temperature_offset_celsius", "Offset the sensor adds to the temperature it measures.",
        [](const StatusReport& r) { return int{r.Toffs}; },
        {"Temperature offset", "°C", nullptr, nullptr, false, true}},
    {"disptime_s", "sotra_setting_display_time_seconds", "How long the sensor's display shows each value.",
        [](const StatusReport& r) { return int{r.DispTime}; },
        {"Display time", "s", nullptr, nullptr, false, true}},
    {"ton_c", "sotra_setting_level_on_temperature_celsius", "Temperature at which the LEVEL output switches on.",
        [](const StatusReport& r) { return int{r.Ton}; },
        {"LEVEL on temperature", "°C", nullptr, nullptr, false, true}},
    {"toff_c", "sotra_setting_level_off_temperature_celsius", "Temperature at which the LEVEL output switches off.",
        [](const StatusReport& r) { return int{r.Toff}; },
        {"LEVEL off temperature", "°C", nullptr, nullptr, false, true}},
    {"hon_pct", "sotra_setting_level_on_humidity_percent", "Humidity at which the LEVEL output switches on.",
        [](const StatusReport& r) { return int{r.Hon}; },
        {"LEVEL on humidity", "%", nullptr, nullptr, false, true}},
    {"hoff_pct", "sotra_setting_level_off_humidity_percent", "Humidity at which the LEVEL output switches off.",
        [](const StatusReport& r) { return int{r.Hoff}; },
        {"LEVEL off humidity", "%", nullptr, nullptr, false, true}},
    {"active_high", "sotra_setting_level_active_high", "1 when the LEVEL output is active-high, 0 when active-low.",
        [](const StatusReport& r) { return r.ActLevel ? 1 : 0; },
        {"LEVEL active-high", nullptr, nullptr, nullptr, false, true}},
};

template <typename T> void AppendInteger(std::string& out, T value)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

} // namespace

std::span<const ReadingField> ReadingFields()
{
    return kFields;
}

void AppendNumber(std::string& out, int value)
{
    AppendInteger(out, value);
}

void AppendNumber(std::string& out, long long value)
{
    AppendInteger(out, value);
}

void AppendNumber(std::string& out, unsigned long long value)
{
    AppendInteger(out, value);
}

void AppendFixed(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        // Prometheus's own spellings; nothing we write should need them.
        out += std::isnan(value) ? "NaN" : (value > 0 ? "+Inf" : "-Inf");
        return;
    }
    // The largest double has 309 digits before the point: room for any
    // value with the few decimals asked for.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals > 40 ? 40 : decimals);
    out.append(text, result.ec == std::errc() ? result.ptr : text);
}
