#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "log.h"

// Collects what is logged from the HID layer while it lives.
class HidLogLines {
public:
    struct Line {
        std::string Text;
        std::uint8_t Level;
    };

    HidLogLines() : previous_(SetLogSink(&HidLogLines::Sink))
    {
        std::lock_guard lock(Mutex());
        Store().clear();
    }
    ~HidLogLines() { SetLogSink(previous_); }
    HidLogLines(const HidLogLines&) = delete;
    HidLogLines& operator=(const HidLogLines&) = delete;

    std::vector<Line> Lines() const
    {
        std::lock_guard lock(Mutex());
        return Store();
    }

private:
    static void Sink(const MString& message, std::uint8_t level, LogSource source)
    {
        if (source != LogSource::Hid)
            return;
        std::lock_guard lock(Mutex());
        Store().push_back({message.ToUtf8(), level});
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
