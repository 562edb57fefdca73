/*
 * Builds the Prometheus text exposition for a list of sensor snapshots. For each reading field,
 * and then for fixed per-sensor families and a build-info series, it writes a HELP and TYPE header
 * followed by samples. Every label value passes through EscapeLabelValue. Reading and timestamp
 * samples appear only for sensors that have the data, while up, info and error samples are written
 * for every sensor.
 */
#include "metrics_text.h"

#include "reading_fields.h"
#include "time_units.h"

namespace {

// Writes "# HELP name help" and "# TYPE name type" lines, which precede each family's samples.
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
    // An Id of a"b gives {sensor="a\"b"}.
    return "{sensor=\"" + EscapeLabelValue(sensor.Id) + "\"}";
}

} // namespace

std::string EscapeLabelValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Backslash, double quote and newline each become a two-character escape; for example a\b
    // becomes a\\b, and every other byte is copied as it is.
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
    // Only a size hint; the text grows past it when needed.
    out.reserve(512 + sensors.size() * 1024);
    // Each field's header is written even when no sensor has a reading, so the family appears with
    // no samples.
    for (const ReadingField& field : ReadingFields()) {
        Header(out, field.Metric, field.Help, "gauge");
        for (const SensorSnapshot& sensor : sensors) {
            // Samples need a held sensor with a last reading, from whose Report the field's value
            // is taken.
            if (sensor.Held && sensor.Last) {
                out += field.Metric + SensorLabel(sensor) + ' ';
                AppendNumber(out, field.Value(sensor.Last->Report));
                out += '\n';
            }
        }
    }
    Header(out, "sotra_sensor_up", "1 while the sensor is held and its last reading is at most 5 s old.", "gauge");
    for (const SensorSnapshot& sensor : sensors) {
        // The same condition as the readings above, so each sensor shows 1 exactly when its
        // reading samples were written.
        const bool up = sensor.Held && sensor.Last;
        out += "sotra_sensor_up" + SensorLabel(sensor) + ' ' + (up ? "1" : "0") + '\n';
    }
    // What a sensor is, apart from its readings: one series a sensor, always
    // 1, to join on (serial empty, which is no label, when it reports none).
    Header(out, "sotra_sensor_info", "The sensor's serial number; always 1.", "gauge");
    // Written for every sensor, held or not.
    for (const SensorSnapshot& sensor : sensors) {
        out += "sotra_sensor_info{sensor=\"" + EscapeLabelValue(sensor.Id) + "\",serial=\"" +
            EscapeLabelValue(sensor.Serial) + "\"} 1\n";
    }
    // The fleet only reads, so every transfer is a status request or the
    // read of its answer; either one failing on every retry counts.
    Header(out, "sotra_transfer_errors_total",
        "Transfers with the sensor (status requests and reads) that failed on every retry.", "counter");
    for (const SensorSnapshot& sensor : sensors) {
        out += "sotra_transfer_errors_total" + SensorLabel(sensor) + ' ';
        // Widened so AppendNumber gets an unsigned long long.
        AppendNumber(out, static_cast<unsigned long long>(sensor.ReadErrors));
        out += '\n';
    }
    Header(out, "sotra_last_reading_timestamp_seconds", "Unix time of the sensor's last reading.", "gauge");
    for (const SensorSnapshot& sensor : sensors) {
        if (sensor.LastTimeMs) {
            out += "sotra_last_reading_timestamp_seconds" + SensorLabel(sensor) + ' ';
            // The millisecond time is divided by kMsPerSecond and written with three decimals.
            AppendFixed(out, static_cast<double>(*sensor.LastTimeMs) / static_cast<double>(kMsPerSecond), 3);
            out += '\n';
        }
    }
    Header(out, "sotra_exporter_build_info", "The exporter's version; always 1.", "gauge");
    // One series, whatever the number of sensors.
    out += "sotra_exporter_build_info{version=\"" + EscapeLabelValue(version) + "\"} 1\n";
    return out;
}
