// The tray icon assembled: the real icon on the real window, fed by the poll
// cycle and the user's alarms, its shown pixels and tooltip checked at each
// step of an alarm raised, cleared and raised again.

#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alarm_notifier.h"
#include "alarm_watcher.h"
#include "auto_lock.h"
#include "form_rig.h"
#include "main_form.h"
#include "sensor_preferences.h"
#include "test_application.h"
#include "tray_icon.h"
#include "tray_icon_image.h"

namespace {
constexpr std::int64_t kNowMs = 1'765'810'123'456; // away from zero

// Counts what would reach the desktop, so no test talks to a real one.
class CountingNotifier : public AlarmNotifier {
public:
    explicit CountingNotifier(std::vector<bool>& raised) : raised_(raised) { }
    void Show(const QString&, const QString&, bool critical) override { raised_.push_back(critical); }

private:
    std::vector<bool>& raised_;
};

AlarmSettings TempAbove(bool on)
{
    AlarmSettings a;
    a.TempAboveOn = on;
    a.TempAbove = 30;
    a.DelayS = 0;
    return a;
}

QString TipFor(int temp, int hum)
{
    return QStringLiteral("Погреб\nТемпература %1 °C\nВлажность %2 %\nВыход LEVEL: выключен").arg(temp).arg(hum);
}
} // namespace

// Stops the test at the first picture that is wrong.
#define CHECK_SHOWN(tray, temp, alarm)                                                                                 \
    do {                                                                                                               \
        CheckShown(tray, temp, alarm);                                                                                 \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void alarmRaisedClearedAndRaisedAgain();

private:
    // One tick of the poll cycle showing a report of this temperature.
    void Tick(FormRig& rig, std::int64_t& now, int temp);
    // What the icon shows at the tray's sizes: the temperature's digits on
    // the alarm's colour or the normal one.
    static void CheckShown(const SensorTrayIcon& tray, int temp, bool alarm);
};

void TrayIconTest::initTestCase()
{
    // The settings are the test's own (SOTRA_WINDOW_TEST_MAIN).
    QCoreApplication::setOrganizationName(QStringLiteral("sotra-tray-test"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TrayIconTest::Tick(FormRig& rig, std::int64_t& now, int temp)
{
    // The worker is held so that the report put is the one shown.
    MAutoLock holdWorker(rig.Link()->DeviceLock());
    rig.PutReport(MakeStatusReport(ReportFields{47, static_cast<std::uint8_t>(temp)}));
    now += 1000;
    rig.Form->MainTimerTimer();
}

void TrayIconTest::CheckShown(const SensorTrayIcon& tray, int temp, bool alarm)
{
    const QIcon icon = tray.Icon()->icon();
    for (const int px : {16, 22}) {
        const QImage shown = icon.pixmap(QSize(px, px)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown.size(), QSize(px, px));
        // The square's colour at the edge, whatever draws the digits.
        QCOMPARE(shown.pixel(px / 2, 0), alarm ? kTrayAlarmColour : kTrayNormalColour);
        QVERIFY2(shown == TrayIconImage(std::optional<int>(temp), alarm, px),
            qPrintable(
                QStringLiteral("%1 px: not the picture of %2 °C%3").arg(px).arg(temp).arg(alarm ? " in alarm" : "")));
    }
}

void TrayIconTest::alarmRaisedClearedAndRaisedAgain()
{
    FormRig rig;
    TMainForm& form = *rig.Form;
    std::int64_t now = kNowMs;
    form.HistoryClock = [&now] { return now; };
    SensorTrayIcon tray(form);
    std::vector<bool> told; // raised (true) or cleared, in turn
    form.Alarms().SetNotifier(std::make_unique<CountingNotifier>(told));
    const std::string sensor = rig.Sensor->Info().Path;
    {
        QSettings settings;
        SensorPreferences::SetName(settings, sensor, QStringLiteral("Погреб"));
    }
    form.FormShow();
    QVERIFY(rig.PlugAndWaitHeld());
    form.Alarms().SetAlarms(sensor, TempAbove(true), now);

    Tick(rig, now, 24);
    QCOMPARE(tray.ToolTip(), TipFor(24, 47));
    CHECK_SHOWN(tray, 24, false);

    // Raised by a reading over the limit: a new temperature and the alarm.
    Tick(rig, now, 31);
    QVERIFY(form.Alarms().AnyStanding());
    QCOMPARE(tray.ToolTip(), TipFor(31, 47));
    CHECK_SHOWN(tray, 31, true);

    // Cleared by the user switching the alarm off: the reading stays, only
    // the colour goes back.
    form.Alarms().SetAlarms(sensor, TempAbove(false), now);
    QVERIFY(!form.Alarms().AnyStanding());
    CHECK_SHOWN(tray, 31, false);
    Tick(rig, now, 31);
    QCOMPARE(tray.ToolTip(), TipFor(31, 47));
    CHECK_SHOWN(tray, 31, false);

    // Switched on again at the same reading: raised again at the next one.
    form.Alarms().SetAlarms(sensor, TempAbove(true), now);
    Tick(rig, now, 31);
    QVERIFY(form.Alarms().AnyStanding());
    QCOMPARE(tray.ToolTip(), TipFor(31, 47));
    CHECK_SHOWN(tray, 31, true);

    // And cleared by the reading back inside the limit.
    Tick(rig, now, 28);
    QVERIFY(!form.Alarms().AnyStanding());
    QCOMPARE(tray.ToolTip(), TipFor(28, 47));
    CHECK_SHOWN(tray, 28, false);

    QCOMPARE(told, (std::vector<bool>{true, false, true, false}));
}

SOTRA_WINDOW_TEST_MAIN(TrayIconTest)
#include "tray_icon_test.moc"
