// Windows: the tray icon's balloon, the desktop's own notifications there.

#include <QPointer>
#include <QSystemTrayIcon>

#include "alarm_notifier.h"
#include "log.h"
#include "m_string.h"

namespace {
// Shows alarms as balloon messages on the tray icon.
class TrayAlarmNotifier : public AlarmNotifier {
public:
    explicit TrayAlarmNotifier(QSystemTrayIcon* tray) : tray_(tray) { }

    void Show(const QString& summary, const QString& body, bool critical) override
    {
        // No icon yet or a deleted one, a hidden icon, or a platform without balloons: the alarm
        // is logged as an error and nothing is shown.
        if (!tray_ || !tray_->isVisible() || !QSystemTrayIcon::supportsMessages()) {
            LogMessage(MString(u"Alarm notification not shown, no tray: ") + MString(summary.toStdU16String()),
                kLogError, LogSource::Window);
            return;
        }
        // A raised alarm gets the critical icon, a cleared one the information icon.
        tray_->showMessage(summary, body, critical ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information);
    }

private:
    // QPointer reads as null once the icon is deleted, so Show never reaches a destroyed icon.
    QPointer<QSystemTrayIcon> tray_;
};
} // namespace

std::unique_ptr<AlarmNotifier> MakeDesktopAlarmNotifier(QSystemTrayIcon* tray)
{
    return std::make_unique<TrayAlarmNotifier>(tray);
}
