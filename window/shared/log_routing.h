#pragma once

#include <cstdint>

#include <QLoggingCategory>

#include "log.h"

// Qt logging categories for the program's diagnostic log, one per source.
// Errors (level 1) show by default; information (level 0) only when asked,
// e.g. QT_LOGGING_RULES="sotra.*.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcSotraLink)
Q_DECLARE_LOGGING_CATEGORY(lcSotraHid)
Q_DECLARE_LOGGING_CATEGORY(lcSotraWindow)
Q_DECLARE_LOGGING_CATEGORY(lcSotraApp)

// The category that messages from this source go to.
const QLoggingCategory& LogCategory(LogSource source) noexcept;

// The LogSink that hands each message to Qt logging: level 1 and above as a
// warning, level 0 as information. Thread-safe; the worker logs through it.
void RouteLogToQt(const MString& message, std::uint8_t level, LogSource source);

// Installs RouteLogToQt as the process-wide LogSink.
void InstallLogRouting() noexcept;
