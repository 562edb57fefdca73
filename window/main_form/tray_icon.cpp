/*
 * Keeps a tray icon in step with TMainForm. The constructor builds the menu, routes alarm
 * notifications through the icon, and follows the form's ReportShown and NoReading signals and
 * AlarmWatcher::AlarmsChanged. It also installs the form's KeepRunningWhenClosed hook, which the
 * destructor clears. The picture depends on shownTemperature_ and shownAlarm_: handlers compare
 * against these cached values and call Redraw only when one changes. Quit sets quitting_ before
 * closing the form, so the hook answers false and closing ends the program.
 */
#include "tray_icon.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSettings>
#include <QSystemTrayIcon>

#include "alarm_notifier.h"
#include "alarm_watcher.h"
#include "main_form.h"
#include "sensor_preferences.h"
#include "status_report.h"
#include "tray_icon_image.h"

// As the form's child, the object is deleted with the form. The menu is held by unique_ptr because
// setContextMenu does not take ownership of it.
SensorTrayIcon::SensorTrayIcon(TMainForm& form) : QObject(&form), form_(form), menu_(std::make_unique<QMenu>())
{
    menu_->addAction(QStringLiteral("Окно"), this, &SensorTrayIcon::ShowWindow);
    // With the form as context, the connection goes away with the form.
    menu_->addAction(QStringLiteral("История"), &form_, [this] { form_.ShowHistory(); });
    menu_->addAction(QStringLiteral("Настройки датчика…"), &form_, &TMainForm::ShowSensorSettings);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Выход"), this, &SensorTrayIcon::Quit);

    icon_ = new QSystemTrayIcon(this);
    // On Windows the alarms' notifications are this icon's balloons.
    form_.Alarms().SetNotifier(MakeDesktopAlarmNotifier(icon_));
    icon_->setContextMenu(menu_.get());
    icon_->setToolTip(QStringLiteral("Sotra Monitor: нет показаний"));
    Redraw();
    // Single and double clicks both bring the window back; the context click opens the menu.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            ShowWindow();
    });
    connect(&form_, &TMainForm::ReportShown, this, &SensorTrayIcon::ReportShown);
    connect(&form_.Alarms(), &AlarmWatcher::AlarmsChanged, this, [this] {
        // Redraws only when the any-alarm state flips, not on every alarm change.
        if (form_.Alarms().AnyStanding() != shownAlarm_)
            Redraw();
    });
    connect(&form_, &TMainForm::NoReading, this, [this] {
        // Already showing no reading: the tooltip and picture stay as they are.
        if (!shownTemperature_)
            return;
        shownTemperature_.reset();
        icon_->setToolTip(QStringLiteral("Sotra Monitor: нет показаний"));
        Redraw();
    });
    // Without a tray the icon stays hidden, so Shown() is false and the hook never keeps the
    // program running.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        icon_->show();
    // Kept running hidden only where the icon can bring the window back.
    form_.KeepRunningWhenClosed = [this] {
        QSettings settings;
        return !quitting_ && Shown() && SensorPreferences::KeepInTray(settings);
    };
}

SensorTrayIcon::~SensorTrayIcon()
{
    // Cleared so the form never calls a hook that captures a destroyed object.
    form_.KeepRunningWhenClosed = nullptr;
}

bool SensorTrayIcon::Shown() const
{
    // Both conditions are checked on each call, since a tray can disappear after the icon was
    // shown.
    return icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QString SensorTrayIcon::ToolTip() const
{
    return icon_->toolTip();
}

void SensorTrayIcon::ShowWindow()
{
    form_.show();
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    form_.setWindowState(form_.windowState() & ~Qt::WindowMinimized);
    form_.raise();
    form_.activateWindow();
}

void SensorTrayIcon::Quit()
{
    quitting_ = true;
    form_.close();
    QCoreApplication::quit();
}

void SensorTrayIcon::ReportShown(const StatusReport& report, const std::string& sensor)
{
    QSettings settings;
    const QString name = sensor.empty() ? QStringLiteral("Sotra Monitor") : SensorPreferences::Label(settings, sensor);
    const QString tip = QStringLiteral("%1\nТемпература %2 °C\nВлажность %3 %\nВыход LEVEL: %4")
                            .arg(name)
                            .arg(report.Temp)
                            .arg(report.Hum)
                            .arg(report.LevelOut ? QStringLiteral("включён") : QStringLiteral("выключен"));
    if (icon_->toolTip() != tip)
        icon_->setToolTip(tip);
    // Compared in whole degrees: a report of 21 while 21 is shown changes nothing, while an empty
    // cache always differs and redraws.
    if (shownTemperature_ != static_cast<int>(report.Temp)) {
        shownTemperature_ = report.Temp;
        Redraw();
    }
}

void SensorTrayIcon::Redraw()
{
    shownAlarm_ = form_.Alarms().AnyStanding();
    QIcon icon;
    // One pixmap for each common tray size, each drawn at its own size.
    for (const int px : {16, 22, 24, 32, 48})
        icon.addPixmap(QPixmap::fromImage(TrayIconImage(shownTemperature_, shownAlarm_, px)));
    icon_->setIcon(icon);
}
