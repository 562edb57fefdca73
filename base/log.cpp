#include "log.h"

#include <atomic>

namespace {
std::atomic<LogSinkFn> g_sink{nullptr};
}

LogSinkFn SetLogSink(LogSinkFn sink) noexcept
{
    return g_sink.exchange(sink);
}

LogSinkFn GetLogSink() noexcept
{
    return g_sink.load();
}

void LogMessage(MString message, std::uint8_t level, LogSource source) noexcept
{
    if (LogSinkFn sink = g_sink.load())
        sink(message, level, source);
}
