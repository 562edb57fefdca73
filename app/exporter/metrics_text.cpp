#include "metrics_text.h"

#include <cstdio>
#include <functional>

namespace {

struct ReadingFamily {
    const char* Name;
    const char* Help;
    std::function<int(const StatusReport&)> Value;
};

const ReadingFamily kReadingFamilies[] = {
    {"sotra_temperature_celsius", "Temperature the sensor measures.", [](auto& r) { return int{r.Temp}; }},
    {"sotra_relative_humidity_percent", "Relative humidity the sensor measures.", [](auto& r) { return int{r.Hum}; }},
    {"sotra_level_output_on", "1 while the sensor's LEVEL output is on.", [](auto& r) { return r.LevelOut ? 1 : 0; }},
    {"sotra_setting_temperature_offset_celsius", "Offset the sensor adds to the temperature it measures.",
        [](auto& r) { return int{r.Toffs}; }},
    {"sotra_setting_display_time_seconds", "How long the sensor's display shows each value.",
        [](auto& r) { return int{r.DispTime}; }},
    {"sotra_setting_level_on_temperature_celsius", "Temperature at which the LEVEL output switches on.",
        [](auto& r) { return int{r.Ton}; }},
    {"sotra_setting_level_off_temperature_celsius", "Temperature at which the LEVEL output switches off.",
        [](auto& r) { return int{r.Toff}; }},
    {"sotra_setting_level_on_humidity_percent", "Humidity at which the LEVEL output switches on.",
        [](auto& r) { return int{r.Hon}; }},
    {"sotra_setting_level_off_humidity_percent", "Humidity at which the LEVEL output switches off.",
        [](auto& r) { return int{r.Hoff}; }},
    {"sotra_setting_level_active_high", "1 when the LEVEL output is active-high, 0 when active-low.",
        [](auto& r) { return r.ActLevel ? 1 : 0; }},
};

void Header(std::string& out, const char* name, const char* help, const char* type)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

std::string SensorLabel(const SensorSnapshot& sensor)
{
    return "{sensor=\"" + EscapeLabelValue(sensor.Id) + "\"}";
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

std::string EscapeLabelValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string RenderMetrics(const std::vector<SensorSnapshot>& sensors, std::string_view version)
{
    std::string out;
    out.reserve(512 + sensors.size() * 1024);
    for (const ReadingFamily& family : kReadingFamilies) {
        Header(out, family.Name, family.Help, "gauge");
        for (const SensorSnapshot& sensor : sensors) {
            if (sensor.Held && sensor.Last)
                out +=
                    family.Name + SensorLabel(sensor) + ' ' + std::to_string(family.Value(sensor.Last->Report)) + '\n';
        }
    }
    Header(out, "sotra_sensor_up", "1 while the sensor is held and its last reading is at most 5 s old.", "gauge");
    for (const SensorSnapshot& sensor : sensors) {
        const bool up = sensor.Held && sensor.Last;
        std::string labels = "{sensor=\"" + EscapeLabelValue(sensor.Id) + "\"";
        if (!sensor.Serial.empty())
            labels += ",serial=\"" + EscapeLabelValue(sensor.Serial) + "\"";
        out += "sotra_sensor_up" + labels + "} " + (up ? "1" : "0") + '\n';
    }
    Header(out, "sotra_read_errors_total", "Transfers with the sensor that failed on every retry.", "counter");
    for (const SensorSnapshot& sensor : sensors)
        out += "sotra_read_errors_total" + SensorLabel(sensor) + ' ' + std::to_string(sensor.ReadErrors) + '\n';
    Header(out, "sotra_last_reading_timestamp_seconds", "Unix time of the sensor's last reading.", "gauge");
    for (const SensorSnapshot& sensor : sensors) {
        if (sensor.LastUnixSeconds)
            out += "sotra_last_reading_timestamp_seconds" + SensorLabel(sensor) + ' ' +
                Number(*sensor.LastUnixSeconds) + '\n';
    }
    Header(out, "sotra_exporter_build_info", "The exporter's version; always 1.", "gauge");
    out += "sotra_exporter_build_info{version=\"" + EscapeLabelValue(version) + "\"} 1\n";
    return out;
}
