// Linux: the freedesktop Notifications service on the session bus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "alarm_notifier.h"
#include "log.h"
#include "m_string.h"

namespace {
// Sends each alarm as a call to the desktop's Notifications service over the session bus.
class DBusAlarmNotifier : public AlarmNotifier {
public:
    void Show(const QString& summary, const QString& body, bool critical) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("Notify"));
        QVariantMap hints;
        // The urgency hint is a byte: 2 critical (stays until dismissed), 1 normal.
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(critical ? 2 : 1)));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("sotra-monitor"));
        // Notify's arguments in order: application name, replaces-id 0 for a new notification,
        // icon name, summary, body, no actions, the hints, and expiry -1 for the server's default
        // timeout.
        call << QStringLiteral("Sotra Monitor") << 0U << QStringLiteral("sotra-monitor") << summary << body
             << QStringList() << hints << -1;
        // Asynchronous: a slow or missing server never holds up the UI thread.
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
        // Created without a parent, the watcher deletes itself once the call finishes.
        auto* watcher = new QDBusPendingCallWatcher(pending);
        // The summary is captured by value because the log line is written after Show has
        // returned.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [summary](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> reply = *w;
            // The reply carries the new notification's id, which is not needed, so only a failure
            // is acted on and it is logged with the alarm's summary.
            if (reply.isError()) {
                LogMessage(MString(u"Alarm notification not shown (") + MString((summary).toStdU16String()) +
                        MString(u"): ") + MString(reply.error().message().toStdU16String()),
                    kLogError, LogSource::Window);
            }
            w->deleteLater();
        });
    }
};
} // namespace

// Notifications here go over D-Bus, so the tray icon is not needed.
std::unique_ptr<AlarmNotifier> MakeDesktopAlarmNotifier(QSystemTrayIcon*)
{
    return std::make_unique<DBusAlarmNotifier>();
}
