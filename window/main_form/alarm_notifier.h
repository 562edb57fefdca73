#pragma once

#include <memory>

#include <QString>

class QSystemTrayIcon;

// Tells the user of an alarm where they are: on the desktop, whatever window
// is shown. Show never waits for the desktop; a notification that could not
// be delivered is logged.
class AlarmNotifier {
public:
    virtual ~AlarmNotifier() = default;
    virtual void Show(const QString& summary, const QString& body, bool critical) = 0;
};

// The desktop's own: the freedesktop Notifications service over D-Bus on
// Linux, the tray icon's balloon on Windows (tray may be null until the icon
// exists; without one nothing is shown there and the log says so).
std::unique_ptr<AlarmNotifier> MakeDesktopAlarmNotifier(QSystemTrayIcon* tray);
