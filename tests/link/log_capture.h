#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "log.h"

struct LogLine {
    std::string Text;  // UTF-8
    std::uint8_t Level;
    LogSource Source;
};

// Installs itself as the log sink for its lifetime and keeps every line.
// One at a time; lines may come from any thread.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    // The texts of one source's lines, in order.
    std::vector<std::string> Texts(LogSource source = LogSource::Link) const;
    void Clear();
    // Called on the logging thread after each line is kept.
    void SetOnLine(std::function<void(const LogLine&)> onLine);

private:
    static void Sink(const MString& message, std::uint8_t level, LogSource source);

    LogSinkFn previous_;
    mutable std::mutex lock_;
    std::vector<LogLine> lines_;
    std::function<void(const LogLine&)> onLine_;
};
