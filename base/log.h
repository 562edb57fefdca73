#pragma once

#include <cstdint>

#include "m_string.h"

// Where a message comes from, so a sink can file it (the app maps these to
// logging categories).
enum class LogSource : std::uint8_t { Link, Hid, Window, App };

// Levels: 0 information, 1 error, 2 routine detail (information a sink may
// leave out, such as the line for each command sent). Compare with ==: the
// numbers are not an order.
inline constexpr std::uint8_t kLogInfo = 0;
inline constexpr std::uint8_t kLogError = 1;
inline constexpr std::uint8_t kLogDetail = 2;

// The process-wide diagnostic sink. The message is lent for the call only.
using LogSinkFn = void (*)(const MString& message, std::uint8_t level, LogSource source);

// Installs the sink (nullptr for none) and returns the previous one. Safe to
// call while other threads log.
LogSinkFn SetLogSink(LogSinkFn sink) noexcept;
LogSinkFn GetLogSink() noexcept;

// The one way to log: hands the message to the sink, if one is set.
void LogMessage(MString message, std::uint8_t level, LogSource source = LogSource::Link) noexcept;
