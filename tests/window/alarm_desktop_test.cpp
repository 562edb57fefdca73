// The alarms on the desktop: what the watcher keeps in the store and tells
// the user, the tray icon's picture, closing with and without the tray, the
// autostart entry, and (under with_desktop.sh) a notification received by a
// real notification server and a real tray.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#ifndef _WIN32
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

#include "alarm_notifier.h"
#include "alarm_watcher.h"
#include "form_rig.h"
#include "history_store.h"
#include "login_start.h"
#include "main_form.h"
#include "monitor_core.h"
#include "sensor_preferences.h"
#include "sensor_settings_dialog.h"
#include "status_report.h"
#include "test_application.h"
#include "time_units.h"
#include "tray_icon.h"
#include "tray_icon_image.h"
#include "usb_link.h"

namespace {
constexpr std::int64_t kNowMs = 1'765'810'123'456; // away from zero
const std::string kPort = "3-1.4:1.0";

struct Told {
    QString Summary, Body;
    bool Critical;
};

// Records what would reach the desktop (the D-Bus side is tested against a
// real server below).
class RecordingNotifier : public AlarmNotifier {
public:
    explicit RecordingNotifier(std::vector<Told>& told) : told_(told) { }
    void Show(const QString& summary, const QString& body, bool critical) override
    {
        told_.push_back({summary, body, critical});
    }

private:
    std::vector<Told>& told_;
};

StatusReport Report(int temp, int hum)
{
    StatusReport report;
    report.Temp = static_cast<std::uint8_t>(temp);
    report.Hum = static_cast<std::uint8_t>(hum);
    report.Ton = 18;
    report.Toff = 22;
    report.Hon = 40;
    report.Hoff = 50;
    return report;
}

AlarmSettings TempAbove30()
{
    AlarmSettings a;
    a.TempAboveOn = true;
    a.TempAbove = 30;
    a.DelayS = 5;
    return a;
}

int CountPixels(const QImage& image, const std::function<bool(QRgb)>& match)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += match(image.pixel(x, y)) ? 1 : 0;
    return count;
}
} // namespace

class AlarmDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keptInTheStoreAndTold();
    void trayIconPixels_data();
    void trayIconPixels();
    void closingWithoutATrayEndsTheProgram();
    void closingWithTheTraySetting_data();
    void closingWithTheTraySetting();
    void settingsDialogKeepsWhatItShows();
    void trayToolTipNamesTheSensor();
    void autostartEntryWrittenAndRemoved();
    void autostartLeavesTheUsersOwnEntry();
    void notificationReachesTheServer();

private:
    QTemporaryDir home_;
};

void AlarmDesktopTest::initTestCase()
{
    QVERIFY(home_.isValid());
    // The autostart folder under the test's own folder; a comma locale.
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("sotra-alarm-test"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void AlarmDesktopTest::init()
{
    QSettings settings;
    settings.clear();
    settings.sync();
    QFile::remove(LoginStart::Location());
}

void AlarmDesktopTest::keptInTheStoreAndTold()
{
    QTemporaryDir dir;
    HistoryStoreOptions options;
    options.Path = dir.filePath(QStringLiteral("history.sqlite")).toStdString();
    std::unique_ptr<HistoryStore> store = HistoryStore::Open(options, [] { return kNowMs; });
    QVERIFY(store);
    {
        QSettings settings;
        SensorPreferences::SetName(settings, kPort, QStringLiteral("Погреб"));
    }
    std::vector<Told> told;
    MonitorCore core;
    AlarmWatcher watcher(core, std::make_unique<RecordingNotifier>(told));
    core.SetStore(store.get());
    QSignalSpy changed(&watcher, &AlarmWatcher::AlarmsChanged);
    watcher.SetAlarms(kPort, TempAbove30(), kNowMs);
    for (int s = 0; s <= 5; ++s)
        core.Reading(kPort, TimedReading{kNowMs + s * 1000, Report(31, 45)});
    QVERIFY(watcher.AnyStanding());
    core.Reading(kPort, TimedReading{kNowMs + 6000, Report(29, 45)});
    QVERIFY(!watcher.AnyStanding());
    QCOMPARE(changed.count(), 2);

    QCOMPARE(told.size(), 2u);
    QCOMPARE(told[0].Summary, QStringLiteral("Тревога: Погреб"));
    QCOMPARE(told[0].Body, QStringLiteral("Температура 31 °C выше предела 30 °C"));
    QVERIFY(told[0].Critical);
    QCOMPARE(told[1].Summary, QStringLiteral("Отбой тревоги: Погреб"));
    QCOMPARE(told[1].Body, QStringLiteral("Температура 29 °C снова не выше предела 30 °C"));
    QVERIFY(!told[1].Critical);

    store->Flush();
    const std::vector<StoredAlarm> kept = store->Alarms(kPort, kNowMs, kNowMs + 10000);
    QCOMPARE(kept.size(), 2u);
    QCOMPARE(kept[0].Kind, std::string("temperature_above"));
    QVERIFY(kept[0].Raised);
    QCOMPARE(kept[0].TimeMs, kNowMs + 5000);
    QCOMPARE(kept[0].Value, 31.0);
    QVERIFY(!kept[1].Raised);
    QCOMPARE(kept[1].Value, 29.0);

    // Without a name the port id names the sensor.
    {
        QSettings settings;
        SensorPreferences::SetName(settings, kPort, QString());
    }
    core.Reading(kPort, TimedReading{kNowMs + kMsPerMinute, Report(31, 45)});
    core.Reading(kPort, TimedReading{kNowMs + 66000, Report(31, 45)});
    QCOMPARE(told.back().Summary, QStringLiteral("Тревога: 3-1.4:1.0"));
}

void AlarmDesktopTest::trayIconPixels_data()
{
    QTest::addColumn<int>("temperature"); // -1: no reading
    QTest::addColumn<bool>("alarm");
    QTest::newRow("21 °C") << 21 << false;
    QTest::newRow("8 °C") << 8 << false;
    QTest::newRow("35 °C in alarm") << 35 << true;
    QTest::newRow("no reading") << -1 << false;
}

void AlarmDesktopTest::trayIconPixels()
{
    QFETCH(int, temperature);
    QFETCH(bool, alarm);
    const std::optional<int> shown = temperature < 0 ? std::nullopt : std::optional<int>(temperature);
    for (const int px : {16, 22}) {
        const QImage image = TrayIconImage(shown, alarm, px);
        QCOMPARE(image.size(), QSize(px, px));
        const QRgb square = alarm ? kTrayAlarmColour : kTrayNormalColour;
        // The square's colour along the edges, the digits' white inside.
        QCOMPARE(image.pixel(px / 2, 0), square);
        QCOMPARE(image.pixel(0, px / 2), square);
        const int white = CountPixels(image, [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; });
        // Legible: the digits cover a fair share of the square, the dashes a line.
        QVERIFY2(white >= (shown ? px * px / 12 : px / 4), qPrintable(QStringLiteral("%1 white pixels").arg(white)));
        QVERIFY(white <= px * px / 2);
    }
    // Another reading draws another picture.
    QVERIFY(TrayIconImage(shown, alarm, 16) != TrayIconImage(std::optional<int>(temperature + 1), alarm, 16));
}

void AlarmDesktopTest::closingWithoutATrayEndsTheProgram()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("a tray is here: the no-tray case runs offscreen");
    FormRig rig;
    SensorTrayIcon tray((*rig.Form));
    {
        QSettings settings;
        SensorPreferences::SetKeepInTray(settings, true);
    }
    QVERIFY(!tray.Shown());
    (*rig.Form).show();
    QVERIFY((*rig.Form).UsbLink());
    // An accepted close of the last window is what ends the program.
    QVERIFY((*rig.Form).close());
    QVERIFY(!(*rig.Form).isVisible());
    QVERIFY(!(*rig.Form).UsbLink());
}

void AlarmDesktopTest::closingWithTheTraySetting_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept in the tray") << true;
    QTest::newRow("setting off") << false;
}

void AlarmDesktopTest::closingWithTheTraySetting()
{
    QFETCH(bool, keep);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("no tray on this display (with_desktop.sh starts one)");
    FormRig rig;
    SensorTrayIcon tray((*rig.Form));
    QTRY_VERIFY(tray.Shown());
    {
        QSettings settings;
        SensorPreferences::SetKeepInTray(settings, keep);
    }
    (*rig.Form).show();
    // Refused (only hidden) when kept: the program goes on; accepted when not.
    QCOMPARE((*rig.Form).close(), !keep);
    QVERIFY(!(*rig.Form).isVisible());
    QCOMPARE((*rig.Form).UsbLink() != nullptr, keep); // still polling when kept
    if (keep) {
        tray.ShowWindow();
        QVERIFY((*rig.Form).isVisible());
        tray.Quit();
        QVERIFY(!(*rig.Form).UsbLink());
    }
}

void AlarmDesktopTest::settingsDialogKeepsWhatItShows()
{
    std::vector<Told> told;
    MonitorCore core;
    AlarmWatcher watcher(core, std::make_unique<RecordingNotifier>(told));
    {
        SensorSettingsDialog dialog(watcher, kPort, [] { return kNowMs; });
        QVERIFY(dialog.NameEdit->text().isEmpty());
        QVERIFY(!dialog.TempAboveCB->isChecked()); // off until set
        QCOMPARE(dialog.DelayEdit->value(), 60);
        QCOMPARE(dialog.LostEdit->value(), 30);
        QCOMPARE(dialog.OutputEdit->value(), 30);
        // Without a tray the tray's settings are greyed, and the reason said.
        const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
        QCOMPARE(dialog.KeepInTrayCB->isEnabled(), tray);
        QCOMPARE(dialog.TrayReasonLabel->text().isEmpty(), tray);
        dialog.NameEdit->setText(QStringLiteral("  Погреб "));
        dialog.HumBelowCB->setChecked(true);
        dialog.HumBelowEdit->setValue(35);
        dialog.DelayEdit->setValue(0);
        QCOMPARE(dialog.Save(), QString());
    }
    QSettings settings;
    QCOMPARE(SensorPreferences::Name(settings, kPort), QStringLiteral("Погреб"));
    const AlarmSettings kept = SensorPreferences::Alarms(settings, kPort);
    QVERIFY(kept.HumBelowOn);
    QCOMPARE(kept.HumBelow, 35);
    QVERIFY(!kept.TempAboveOn);
    // In force at once.
    core.Reading(kPort, TimedReading{kNowMs + 1000, Report(20, 30)});
    QVERIFY(watcher.AnyStanding());
    QCOMPARE(told.at(0).Body, QStringLiteral("Влажность 30 % ниже предела 35 %"));
    // A value out of range in the file is not taken.
    settings.setValue(QStringLiteral("sensors/3-1.4%3A1.0/alarms/humidityBelow"), 250);
    QCOMPARE(SensorPreferences::Alarms(settings, kPort).HumBelow, AlarmSettings{}.HumBelow);
}

void AlarmDesktopTest::trayToolTipNamesTheSensor()
{
    FormRig rig;
    SensorTrayIcon tray(*rig.Form);
    {
        QSettings settings;
        SensorPreferences::SetName(settings, kPort, QStringLiteral("Погреб"));
    }
    StatusReport report = Report(23, 47);
    report.LevelOut = true;
    emit rig.Form->ReportShown(report, kPort);
    QCOMPARE(tray.ToolTip(), QStringLiteral("Погреб\nТемпература 23 °C\nВлажность 47 %\nВыход LEVEL: включён"));
    emit rig.Form->NoReading();
    QCOMPARE(tray.ToolTip(), QStringLiteral("Sotra Monitor: нет показаний"));
}

void AlarmDesktopTest::autostartEntryWrittenAndRemoved()
{
    const QString program = home_.filePath(QStringLiteral("my programs/sotra-monitor"));
#ifdef _WIN32
    // The Run key of the current user: a value named for the program.
    const QString key = LoginStart::Location().section(QLatin1Char('\\'), 0, -2);
    const QString name = LoginStart::Location().section(QLatin1Char('\\'), -1);
    QCOMPARE(LoginStart::Set(true, program), QString());
    QVERIFY(LoginStart::IsOn(program));
    QCOMPARE(QSettings(key, QSettings::NativeFormat).value(name).toString(),
        QLatin1Char('"') + QDir::toNativeSeparators(program) + QStringLiteral("\" --tray"));
    QCOMPARE(LoginStart::Set(false, program), QString());
    QVERIFY(!LoginStart::IsOn(program));
    QVERIFY(!QSettings(key, QSettings::NativeFormat).contains(name));
    return;
#endif
    QVERIFY(!LoginStart::IsOn(program));
    QCOMPARE(LoginStart::Set(true, program), QString());
    QVERIFY(LoginStart::IsOn(program));
    QVERIFY(LoginStart::Location().startsWith(home_.path()));
    QFile entry(LoginStart::Location());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    QVERIFY2(text.contains(QStringLiteral("Exec=\"%1\" --tray").arg(program)), qPrintable(text));
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {LoginStart::Location()});
        QVERIFY(validate.waitForFinished(10000));
        QVERIFY2(validate.exitCode() == 0 && validate.readAllStandardOutput().trimmed().isEmpty(),
            qPrintable(QString::fromUtf8(validate.readAllStandardError())));
    }
    QCOMPARE(LoginStart::Set(false, program), QString());
    QVERIFY(!LoginStart::IsOn(program));
    QVERIFY(!QFile::exists(LoginStart::Location()));
}

void AlarmDesktopTest::autostartLeavesTheUsersOwnEntry()
{
#ifdef _WIN32
    QSKIP("on Windows the entry is a Run key value under the program's own name, not a file a user writes");
#endif
    QVERIFY(QDir().mkpath(QFileInfo(LoginStart::Location()).absolutePath()));
    QFile own(LoginStart::Location());
    QVERIFY(own.open(QIODevice::WriteOnly));
    const QByteArray mine = "[Desktop Entry]\nType=Application\nName=Mine\nExec=sotra-monitor --demo\n";
    own.write(mine);
    own.close();
    QVERIFY(!LoginStart::Set(false, QStringLiteral("/usr/bin/sotra-monitor")).isEmpty());
    QVERIFY(!LoginStart::Set(true, QStringLiteral("/usr/bin/sotra-monitor")).isEmpty());
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), mine);
}

void AlarmDesktopTest::notificationReachesTheServer()
{
#ifdef _WIN32
    QSKIP("the tray's balloons on Windows are not read back");
#else
    const QByteArray monitorLog = qgetenv("SOTRA_TEST_DBUS_LOG");
    if (monitorLog.isEmpty())
        QSKIP("runs under with_desktop.sh (a private session bus with dunst)");
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QVERIFY(bus);
    QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")), 5000);
    {
        QSettings settings;
        SensorPreferences::SetName(settings, kPort, QStringLiteral("Погреб"));
    }
    MonitorCore core;
    AlarmWatcher watcher(core, MakeDesktopAlarmNotifier(nullptr));
    watcher.SetAlarms(kPort, TempAbove30(), kNowMs);
    for (int s = 0; s <= 5; ++s)
        core.Reading(kPort, TimedReading{kNowMs + s * 1000, Report(31, 45)});
    core.Reading(kPort, TimedReading{kNowMs + 6000, Report(29, 45)});

    // What the server holds: both, the texts intact.
    const auto dunstctl = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("dunstctl"), args);
        p.waitForFinished(5000);
        return p.readAllStandardOutput();
    };
    QTRY_COMPARE_WITH_TIMEOUT(dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}).trimmed().toInt() +
            dunstctl({QStringLiteral("count"), QStringLiteral("waiting")}).trimmed().toInt(),
        2, 5000);
    dunstctl({QStringLiteral("close-all")});
    QTRY_VERIFY_WITH_TIMEOUT(
        dunstctl({QStringLiteral("count"), QStringLiteral("history")}).trimmed().toInt() == 2, 5000);
    const QJsonArray history = QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}))
                                   .object()
                                   .value(QStringLiteral("data"))
                                   .toArray()
                                   .at(0)
                                   .toArray();
    QStringList seen;
    for (const QJsonValue& n : history) {
        seen << n.toObject().value(QStringLiteral("summary")).toObject().value(QStringLiteral("data")).toString() +
                QStringLiteral(" | ") +
                n.toObject().value(QStringLiteral("body")).toObject().value(QStringLiteral("data")).toString();
    }
    QStringList expected{QStringLiteral("Тревога: Погреб | Температура 31 °C выше предела 30 °C"),
        QStringLiteral("Отбой тревоги: Погреб | Температура 29 °C снова не выше предела 30 °C")};
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);

    // The urgency as the Notify calls carried it: critical, then normal.
    QFile log(QString::fromLocal8Bit(monitorLog));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString calls = QString::fromUtf8(log.readAll());
    const qsizetype raised = calls.indexOf(QStringLiteral("Тревога: Погреб"));
    const qsizetype cleared = calls.indexOf(QStringLiteral("Отбой тревоги: Погреб"));
    QVERIFY2(raised >= 0 && cleared > raised, qPrintable(calls));
    const QString urgency = QStringLiteral("string \"urgency\"\n         variant             byte %1");
    const qsizetype critical = calls.indexOf(urgency.arg(2), raised);
    QVERIFY2(critical > raised && critical < cleared, qPrintable(calls));
    QVERIFY2(calls.indexOf(urgency.arg(1), cleared) > cleared, qPrintable(calls));
#endif
}

SOTRA_WINDOW_TEST_MAIN(AlarmDesktopTest)
#include "alarm_desktop_test.moc"
