#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What sotra-monitor-demo was asked to do. Parsed before Qt starts, so that
// --help and --version need no display.
struct DemoOptions {
    bool Help = false;
    bool Version = false;
    bool Flaky = false; // unplug now and then, and let transfers fail
    bool Tray = false; // start hidden behind the tray icon
    bool Verbose = false; // the link's information messages too
    static constexpr int kMaxHistoryMinutes = 365 * 24 * 60;
    int HistoryMinutes = 0; // made-up history to start with, 0..kMaxHistoryMinutes
    std::string HistoryFile; // keep the history in this file, kept after the demo ends; empty: none
    // For bench/app-bench.sh and screenshots, so kept out of --help:
    bool BenchReport = false; // timestamps of start, first frame, first reading, close
    std::optional<int> QuitAfterMs; // close the window after this long
    bool Steady = false; // keep the readings where they start
    bool BenchStore = false; // keep history in the demo's own store, with no past and no chart
};

// Parses the program's own arguments (Qt's sorted out already), "--flag
// value" and "--flag=value" alike; false with a one-line reason.
bool ParseDemoOptions(const std::vector<std::string_view>& args, DemoOptions& options, std::string& error);

// The --help text, in English like every other text of the programs' command
// lines.
std::string_view DemoUsage();
