#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "reading_format.h"
#include "sensor_fleet.h"

// What sotra-probe --watch writes: readings on out, each line flushed at once
// (so `| tee`, `>> file` and logrotate's copytruncate see whole lines), and
// notes about sensors coming and going on err.
class WatchPrinter {
public:
    WatchPrinter(std::ostream& out, std::ostream& err, ReadingFormat format);

    // Writes the CSV header the first time, then one line for each sensor
    // whose newest reading has not been written yet.
    void Observe(const std::vector<SensorSnapshot>& shots);

private:
    struct Seen {
        bool Held = false;
        std::uint64_t Written = 0; // the snapshot's reading count last written
    };

    std::ostream& out_;
    std::ostream& err_;
    ReadingFormat format_;
    bool started_ = false;
    std::map<std::string, Seen> seen_;
};

// Runs --watch until stop() is true: simulated > 0 watches that many
// simulated sensors. Returns the exit status (0).
int RunWatch(int simulated, double intervalSeconds, ReadingFormat format, std::ostream& out, std::ostream& err,
    const std::function<bool()>& stop);
