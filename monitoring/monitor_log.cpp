/*
 * Turns monitor callbacks into log lines: one per alarm event, giving sensor, kind, raised or
 * cleared, value and limit, and one per non-empty history store reason or notice.
 */
#include "monitor_log.h"

#include "alarm_kind.h"
#include "log.h"
#include "m_string.h"

namespace {
void Log(const std::string& text, std::uint8_t level)
{
    LogMessage(MString(Utf8ToUtf16(text)), level, LogSource::App);
}
} // namespace

void MonitorLog::OnAlarms(const std::string& sensor, const std::vector<AlarmEvent>& events)
{
    for (const AlarmEvent& event : events) {
        // Raised alarms log at error level and cleared ones at info.
        Log(sensor + ": alarm " + std::string(AlarmKindWord(event.Kind)) + (event.Raised ? " raised" : " cleared") +
                " at " + std::to_string(event.Value) + " (limit " + std::to_string(event.Limit) + ")",
            event.Raised ? kLogError : kLogInfo);
    }
}

void MonitorLog::OnStoreStatus(const StoreStatus& status)
{
    if (!status.Reason.empty())
        Log("history: " + status.Reason, kLogError);
    if (!status.Notice.empty())
        Log("history: " + status.Notice, kLogError);
}
