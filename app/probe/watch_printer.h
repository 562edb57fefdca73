#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "reading_format.h"
#include "sensor_fleet.h"
#include "watch_output.h"

// What sotra-probe --watch writes: readings on out, each line written at
// once (so `| tee`, `>> file` and logrotate's copytruncate see whole lines),
// and notes about sensors coming and going on err. The first write that
// fails is said once on err with the system's reason; nothing is written
// after it.
class WatchPrinter {
public:
    WatchPrinter(WatchOutput& out, std::ostream& err, ReadingFormat format);
    // Writes to a stream (tests).
    WatchPrinter(std::ostream& out, std::ostream& err, ReadingFormat format);

    // Writes the CSV header the first time (where the output wants one),
    // then one line for each sensor whose newest reading has not been
    // written yet, with the header again in front where the output was
    // emptied. False once a write has failed, or a stop was asked while one
    // waited.
    bool Observe(const std::vector<SensorSnapshot>& shots);
    bool Failed() const noexcept { return failed_; }

private:
    struct Seen {
        bool Held = false;
        std::uint64_t Written = 0; // the snapshot's reading count last written
    };

    bool Start();
    bool Write(std::string_view text);

    std::unique_ptr<WatchOutput> ownOut_;
    WatchOutput& out_;
    std::ostream& err_;
    ReadingFormat format_;
    bool started_ = false;
    bool failed_ = false;
    bool stopped_ = false; // a stop was asked while a line waited to be written
    std::map<std::string, Seen> seen_;
};

// Runs --watch until stop() is true or a line cannot be written: simulated >
// 0 watches that many simulated sensors. True when every line was written.
// A closed pipe is an error it reports, not a signal that ends the process.
bool RunWatch(int simulated, double intervalSeconds, ReadingFormat format, WatchOutput& out, std::ostream& err,
    const std::function<bool()>& stop);
