#pragma once

#include <string>
#include <string_view>
#include <vector>

// What sotra-probe was asked to do.
struct ProbeOptions {
    enum class WatchFormat { Csv, JsonLines };

    bool Help = false;
    bool Read = false; // also read and print one status report
    // --watch: one line per reading of every sensor until interrupted.
    bool Watch = false;
    double IntervalSeconds = 1.0; // --interval, 1..86400
    WatchFormat Format = WatchFormat::Csv;
    bool Simulate = false; // --simulate: simulated sensors instead of real ones
};

// Exit codes of sotra-probe.
inline constexpr int kProbeSensorOk = 0; // a sensor was read, or listed and usable
inline constexpr int kProbeNoSensor = 1; // no sensor found
inline constexpr int kProbeSensorUnusable = 2; // a sensor was found but cannot be used
inline constexpr int kProbeBadCommandLine = 3;
inline constexpr int kProbeWriteFailed = 4; // --watch could not write a line

// Parses the arguments after the program name; false with a reason for an
// argument it does not know.
bool ParseProbeOptions(const std::vector<std::string_view>& args, ProbeOptions& options, std::string& error);

// The --help text, which also documents the output format.
std::string_view ProbeUsage();
