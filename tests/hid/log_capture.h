#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "log.h"

// Collects what is logged while it lives; the previous sink comes back after.
class LogCapture {
public:
    struct Line {
        std::string Text;  // UTF-8
        std::uint8_t Level;
        LogSource Source;
    };

    LogCapture() : previous_(SetLogSink(&LogCapture::Sink)) { Clear(); }
    ~LogCapture() { SetLogSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const
    {
        std::lock_guard lock(Mutex());
        return Store();
    }
    void Clear()
    {
        std::lock_guard lock(Mutex());
        Store().clear();
    }

private:
    static void Sink(const MString& message, std::uint8_t level, LogSource source)
    {
        std::lock_guard lock(Mutex());
        Store().push_back({message.ToUtf8(), level, source});
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Line>& Store()
    {
        static std::vector<Line> lines;
        return lines;
    }

    LogSinkFn previous_;
};
