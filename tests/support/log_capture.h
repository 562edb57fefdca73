#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log.h"

// One message as it reached the log sink.
struct LogLine {
    std::string Text; // UTF-8
    std::uint8_t Level;
    LogSource Source;
};

// Installs itself as the process-wide log sink for its lifetime and keeps
// every line logged meanwhile, from any thread; the sink it replaced is put
// back when it ends. Captures may nest (each keeps what is logged while it
// lives); they end in the reverse order, as scoped objects do.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line kept, in order.
    std::vector<LogLine> Lines() const;
    // One source's lines, in order.
    std::vector<LogLine> Lines(LogSource source) const;
    // The texts of one source's lines, in order.
    std::vector<std::string> Texts(LogSource source) const;
    // How many lines, of any source, read exactly this text.
    int Count(const std::string& text) const;
    void Clear();
    // Called on the logging thread after each line is kept, with no lock
    // held (it may read the capture).
    void SetOnLine(std::function<void(const LogLine&)> onLine);

private:
    static void Sink(const MString& message, std::uint8_t level, LogSource source);

    LogSinkFn previous_;
    // Guarded by the lock of all captures (log_capture.cpp).
    std::vector<LogLine> lines_;
    std::function<void(const LogLine&)> onLine_;
};
