/*
 * Bridges the program's log sink to Qt logging, choosing a category by source and a severity by
 * level.
 */
#include "log_routing.h"

#include <QString>

// Each category shows warnings and above by default, so information needs a logging rule to
// appear.
Q_LOGGING_CATEGORY(lcSotraLink, "sotra.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSotraHid, "sotra.hid", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSotraWindow, "sotra.window", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSotraApp, "sotra.app", QtWarningMsg)

const QLoggingCategory& LogCategory(LogSource source) noexcept
{
    switch (source) {
    case LogSource::Link: return lcSotraLink();
    case LogSource::Hid: return lcSotraHid();
    case LogSource::Window: return lcSotraWindow();
    case LogSource::App: return lcSotraApp();
    }
    // A source outside the enum goes to the app category.
    return lcSotraApp();
}

void RouteLogToQt(const MString& message, std::uint8_t level, LogSource source)
{
    const QLoggingCategory& category = LogCategory(source);
    // The message is UTF-16 with an explicit length, so it need not be null-terminated.
    const QString text = QString::fromUtf16(message.Text(), message.Length());
    // Only a level equal to kLogError becomes a warning; every other level is logged as
    // information.
    if (level == kLogError)
        qCWarning(category).noquote() << text;
    else
        qCInfo(category).noquote() << text;
}

void InstallLogRouting() noexcept
{
    SetLogSink(&RouteLogToQt);
}
