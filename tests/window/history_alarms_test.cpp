// The alarms in the history window: the kept alarms of the shown range listed
// under the chart and marked on it at their times, read again when an alarm
// comes and not at every draw; the window's title naming the sensor. A real
// store on a temporary file, a clock of the test's own, a zone east of UTC
// and a comma locale.

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <memory>
#include <string>

#include "alarm_watcher.h"
#include "form_rig.h"
#include "history_alarm_list.h"
#include "history_alarm_markers.h"
#include "history_colours.h"
#include "history_store.h"
#include "history_window.h"
#include "main_form.h"
#include "reading_history.h"
#include "sensor_preferences.h"
#include "test_application.h"

namespace {
// 2026-03-14 09:26:00 UTC, the clock's time in every test here.
constexpr std::int64_t kNowMs = 1'773'480'360'000;
const std::string kSensor = "usb-3-1.2";
const std::string kOtherSensor = "usb-1-4";

StatusReport Report(int temp, int hum)
{
    StatusReport report;
    report.Temp = static_cast<std::uint8_t>(temp);
    report.Hum = static_cast<std::uint8_t>(hum);
    report.Toffs = -2;
    report.DispTime = 6;
    report.Ton = 27;
    report.Toff = 19;
    report.Hon = 76;
    report.Hoff = 41;
    return report;
}

std::unique_ptr<HistoryStore> OpenStore(const QString& path)
{
    HistoryStoreOptions options;
    options.Path = path.toStdString();
    options.BatchMs = kMsPerDay; // batches only when flushed, so no test waits on one
    return HistoryStore::Open(options, [] { return kNowMs; });
}

// The session's last readings are the sensor's, so the window shows it.
void Session(ReadingHistory& session, const std::string& sensor)
{
    for (std::int64_t t = kNowMs - 5 * kMsPerMinute; t <= kNowMs; t += 10'000)
        session.Append(t, Report(24, 53), sensor);
}

StoredAlarm Alarm(const std::string& sensor, std::int64_t timeMs, const char* kind, bool raised, double value)
{
    return StoredAlarm{sensor, timeMs, kind, raised, value};
}

// A time as the list shows it: local, four hours east of UTC here.
QString LocalTime(std::int64_t timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// The colour the chart view shows at a point of the chart.
QColor PixelAt(HistoryWindow& window, QPointF chartPoint)
{
    const QImage image = window.ChartView()->grab().toImage();
    const QPoint at = window.ChartView()->mapFromScene(window.Chart()->mapToScene(chartPoint));
    return image.pixelColor(at);
}
} // namespace

class HistoryAlarmsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void alarmsOfTheRangeAreListedAndMarked();
    void alarmsOutsideTheRangeAreNot();
    void newAlarmsAreReadWhenTheyComeNotAtEveryDraw();
    void formsWatcherTellsTheWindow();
    void titleNamesTheSensor_data();
    void titleNamesTheSensor();
    void titleFollowsARename();

private:
    QTemporaryDir folder_;
};

void HistoryAlarmsTest::initTestCase()
{
    QVERIFY(folder_.isValid());
    // Samara, UTC+4 all year: local times differ from UTC by whole hours.
    qputenv("TZ", "Europe/Samara");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCoreApplication::setOrganizationName(QStringLiteral("sotra-history-alarms-test"));
    QSettings settings;
    SensorPreferences::SetName(settings, kSensor, QStringLiteral("Погреб"));
}

void HistoryAlarmsTest::alarmsOfTheRangeAreListedAndMarked()
{
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("listed.sqlite3")));
    store->AppendAlarm(Alarm(kSensor, kNowMs - 40 * kMsPerMinute, "temperature_above", true, 31));
    store->AppendAlarm(Alarm(kSensor, kNowMs - 25 * kMsPerMinute, "humidity_below", true, 12.5));
    store->AppendAlarm(Alarm(kSensor, kNowMs - 10 * kMsPerMinute, "temperature_above", false, 28));
    store->AppendAlarm(Alarm(kOtherSensor, kNowMs - 20 * kMsPerMinute, "sensor_lost", true, 45));
    store->Flush();
    ReadingHistory session;
    Session(session, kSensor);
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.Loading());

#ifndef Q_OS_WIN // Windows' C library takes no zone name from TZ
    QCOMPARE(LocalTime(kNowMs - 40 * kMsPerMinute), QStringLiteral("14.03.2026 12:46:00"));
#endif
    // The shown sensor's alarms only, oldest first.
    QCOMPARE(window.ShownAlarms().size(), std::size_t{3});
    HistoryAlarmList* list = window.AlarmList();
    QVERIFY(list->isVisible());
    QCOMPARE(list->rowCount(), 3);
    const QStringList first = {LocalTime(kNowMs - 40 * kMsPerMinute), QStringLiteral("Погреб"),
        QStringLiteral("Температура выше предела"), QStringLiteral("Тревога"), QStringLiteral("31 °C")};
    const QStringList second = {LocalTime(kNowMs - 25 * kMsPerMinute), QStringLiteral("Погреб"),
        QStringLiteral("Влажность ниже предела"), QStringLiteral("Тревога"), QStringLiteral("12,5 %")};
    const QStringList third = {LocalTime(kNowMs - 10 * kMsPerMinute), QStringLiteral("Погреб"),
        QStringLiteral("Температура выше предела"), QStringLiteral("Отбой тревоги"), QStringLiteral("28 °C")};
    const QStringList rows[] = {first, second, third};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < HistoryAlarmList::ColumnCount; ++column)
            QCOMPARE(list->item(row, column)->text(), rows[row][column]);
    }

    // A marker at each alarm's time: its triangle at the top of the plot,
    // strong for raised, lighter for cleared.
    HistoryAlarmMarkers* markers = window.AlarmMarkers();
    QCOMPARE(markers->Alarms().size(), std::size_t{3});
    const QRectF plot = window.Chart()->plotArea();
    QCOMPARE(markers->X(kNowMs - 40 * kMsPerMinute), plot.left() + plot.width() * 20.0 / 60.0);
    QCOMPARE(markers->X(kNowMs - 10 * kMsPerMinute), plot.left() + plot.width() * 50.0 / 60.0);
    const QColor raised = PixelAt(window, {markers->X(kNowMs - 40 * kMsPerMinute), plot.top() + 2});
    QCOMPARE(raised.rgb(), kHistoryAlarmRaisedColour.rgb());
    const QColor cleared = PixelAt(window, {markers->X(kNowMs - 10 * kMsPerMinute), plot.top() + 2});
    QVERIFY(cleared.rgb() != raised.rgb());
    QVERIFY(cleared.red() > cleared.blue()); // the alarm's colour, lighter
    // Between markers no marker is drawn.
    const QColor between = PixelAt(window, {markers->X(kNowMs - 33 * kMsPerMinute), plot.top() + 2});
    QVERIFY(between.rgb() != raised.rgb());
}

void HistoryAlarmsTest::alarmsOutsideTheRangeAreNot()
{
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("outside.sqlite3")));
    store->AppendAlarm(Alarm(kSensor, kNowMs - 90 * kMsPerMinute, "temperature_below", true, 3));
    store->AppendAlarm(Alarm(kSensor, kNowMs - 61 * kMsPerMinute, "temperature_below", false, 6));
    store->Flush();
    ReadingHistory session;
    Session(session, kSensor);
    std::int64_t now = kNowMs;
    HistoryWindow window(session, store.get(), [&now] { return now; });
    QTRY_VERIFY(!window.Loading());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.Loading());

    // The last hour holds none: the list is hidden, nothing is marked.
    QVERIFY(window.ShownAlarms().empty());
    QVERIFY(!window.AlarmList()->isVisible());
    QVERIFY(window.AlarmMarkers()->Alarms().empty());

    // The hour before holds both.
    window.StepBack();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ShownAlarms().size(), std::size_t{2});
    QVERIFY(window.AlarmList()->isVisible());
    QCOMPARE(
        window.AlarmList()->item(0, HistoryAlarmList::KindColumn)->text(), QStringLiteral("Температура ниже предела"));

    // Ten minutes back from now: neither.
    window.StepForward();
    QTRY_VERIFY(!window.Loading());
    window.SetRange(HistoryWindow::Range::TenMinutes);
    QTRY_VERIFY(!window.Loading());
    QVERIFY(window.ShownAlarms().empty());
    QVERIFY(!window.AlarmList()->isVisible());
}

void HistoryAlarmsTest::newAlarmsAreReadWhenTheyComeNotAtEveryDraw()
{
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("new.sqlite3")));
    ReadingHistory session;
    Session(session, kSensor);
    std::int64_t now = kNowMs;
    HistoryWindow window(session, store.get(), [&now] { return now; });
    QTRY_VERIFY(!window.Loading());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.Loading());
    QVERIFY(window.ShownAlarms().empty());

    // Kept while the window draws every second: not read at the next draw…
    store->AppendAlarm(Alarm(kSensor, now - 2000, "humidity_above", true, 81));
    store->Flush();
    now += 1000;
    window.Redraw();
    QTRY_VERIFY(!window.Loading());
    QVERIFY(window.ShownAlarms().empty());
    // …but after a few seconds.
    now += HistoryWindow::kAlarmsRereadMs;
    window.Redraw();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ShownAlarms().size(), std::size_t{1});

    // The watcher telling of one reads them at once.
    store->AppendAlarm(Alarm(kSensor, now - 500, "humidity_above", false, 70));
    store->Flush();
    window.AlarmsChanged();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ShownAlarms().size(), std::size_t{2});
    QCOMPARE(window.AlarmList()->item(1, HistoryAlarmList::StateColumn)->text(), QStringLiteral("Отбой тревоги"));
}

void HistoryAlarmsTest::formsWatcherTellsTheWindow()
{
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("form.sqlite3")));
    FormRig rig;
    TMainForm& form = *rig.Form;
    form.HistoryClock = [] { return kNowMs; };
    form.SetHistoryStore(store.get());
    HistoryWindow* window = form.ShowHistory();
    QVERIFY(window);
    QTRY_VERIFY(!window->Loading());
    QVERIFY(window->ShownAlarms().empty());

    store->AppendAlarm(Alarm(kSensor, kNowMs - 3 * kMsPerMinute, "output_not_working", true, 29));
    store->Flush();
    emit form.Alarms().AlarmsChanged();
    QTRY_VERIFY(!window->Loading());
    QCOMPARE(window->ShownAlarms().size(), std::size_t{1});
    QCOMPARE(window->AlarmList()->item(0, HistoryAlarmList::ValueColumn)->text(), QStringLiteral("29"));
}

void HistoryAlarmsTest::titleNamesTheSensor_data()
{
    QTest::addColumn<QString>("sensor");
    QTest::addColumn<bool>("withStore");
    QTest::addColumn<QString>("title");
    QTest::newRow("named") << QString::fromStdString(kSensor) << true << QStringLiteral("История — Погреб");
    QTest::newRow("named, no store") << QString::fromStdString(kSensor) << false << QStringLiteral("История — Погреб");
    QTest::newRow("no name: port id") << QString::fromStdString(kOtherSensor) << true
                                      << QStringLiteral("История — usb-1-4");
    QTest::newRow("no reading yet") << QString() << true << QStringLiteral("История");
}

void HistoryAlarmsTest::titleNamesTheSensor()
{
    QFETCH(QString, sensor);
    QFETCH(bool, withStore);
    QFETCH(QString, title);

    const std::unique_ptr<HistoryStore> store =
        withStore ? OpenStore(folder_.filePath(QStringLiteral("title.sqlite3"))) : nullptr;
    ReadingHistory session;
    if (!sensor.isEmpty())
        Session(session, sensor.toStdString());
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.windowTitle(), title);
}

void HistoryAlarmsTest::titleFollowsARename()
{
    const std::string sensor = "usb-2-3";
    ReadingHistory session;
    Session(session, sensor);
    HistoryWindow window(session, [] { return kNowMs; });
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("История — usb-2-3"));
    {
        QSettings settings;
        SensorPreferences::SetName(settings, sensor, QStringLiteral("Теплица"));
    }
    // Draws read no settings: the title changes when the dialog says so.
    window.Redraw();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.windowTitle(), QStringLiteral("История — usb-2-3"));
    window.NamesChanged();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.windowTitle(), QStringLiteral("История — Теплица"));
}

SOTRA_WINDOW_TEST_MAIN(HistoryAlarmsTest)
#include "history_alarms_test.moc"
#include "time_units.h"
