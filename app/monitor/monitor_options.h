#pragma once

#include <string>
#include <string_view>
#include <vector>

// What sotra-monitor was asked to do. Parsed before Qt starts, so that
// --help and --version need no display.
struct MonitorOptions {
    bool Help = false;
    bool Version = false;
    bool Tray = false; // start hidden in the tray (at login)
};

// Parses the program's own arguments (Qt's sorted out already); false with a
// one-line reason.
bool ParseMonitorOptions(const std::vector<std::string_view>& args, MonitorOptions& options, std::string& error);

std::string_view MonitorUsage();
