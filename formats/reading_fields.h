#pragma once

#include <span>
#include <string>

#include "status_report.h"

// One field of a reading as every writer of readings names it: the CSV and
// JSON Lines column of --watch and of the history's CSV, and the Prometheus
// family of the exporter. Adding a field here adds it to all of them.
struct ReadingField {
    const char* Column; // CSV header and JSON key
    const char* Metric; // Prometheus family, a gauge
    const char* Help; // the family's HELP text
    int (*Value)(const StatusReport&); // booleans as 0 or 1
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
