#pragma once

#include <span>
#include <string>

#include "status_report.h"

// How Home Assistant shows a field, as MQTT discovery announces it; a
// nullptr leaves that key out of the config.
struct HomeAssistantEntity {
    const char* Name; // the entity's name under the device
    const char* Unit; // unit_of_measurement
    const char* DeviceClass; // device_class
    const char* StateClass; // state_class: "measurement" for a series worth statistics
    bool Binary; // a binary_sensor, 1 on and 0 off, rather than a sensor
    bool Diagnostic; // entity_category "diagnostic": a setting, not a measurement
};

// One field of a reading as every writer of readings names it: the CSV and
// JSON Lines column of --watch and of the history's CSV, the Prometheus
// family of the exporter and its Home Assistant entity over MQTT. Adding a
// field here adds it to all of them.
struct ReadingField {
    const char* Column; // CSV header and JSON key
    const char* Metric; // Prometheus family, a gauge
    const char* Help; // the family's HELP text
    int (*Value)(const StatusReport&); // booleans as 0 or 1
    HomeAssistantEntity HomeAssistant;
};

// The fields in column order (after time_utc and sensor).
std::span<const ReadingField> ReadingFields();

// Appends value in the C locale's form, whatever locale the program runs in:
// files and scrapes are read back by programs, not people.
void AppendNumber(std::string& out, int value);
void AppendNumber(std::string& out, long long value);
void AppendNumber(std::string& out, unsigned long long value);
// value with exactly `decimals` digits after a point (never a comma).
void AppendFixed(std::string& out, double value, int decimals);
