// The monitor core inside the assembled window, on a real store file: the
// user's alarms from the settings, the poll cycle's readings, and what is on
// disk once the window has closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "alarm_notifier.h"
#include "alarm_watcher.h"
#include "auto_lock.h"
#include "counting_store.h"
#include "form_rig.h"
#include "history_store.h"
#include "main_form.h"
#include "monitor_core.h"
#include "sensor_preferences.h"
#include "test_application.h"
#include "time_units.h"

namespace {
constexpr std::int64_t kNowMs = 1'773'480'367'250; // away from zero and from a second's start

class RecordingNotifier : public AlarmNotifier {
public:
    explicit RecordingNotifier(std::vector<QString>& told) : told_(told) { }
    void Show(const QString& summary, const QString& body, bool) override { told_.push_back(summary + ": " + body); }

private:
    std::vector<QString>& told_;
};
} // namespace

class WindowCoreTest : public QObject {
    Q_OBJECT

private slots:
    void lastReadingsAndAlarmsAreOnDiskAfterTheFormCloses();
    void theTooltipSaysTheStatusTheCoreWasTold();
};

void WindowCoreTest::lastReadingsAndAlarmsAreOnDiskAfterTheFormCloses()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    HistoryStoreOptions options;
    options.Path = folder.filePath(QStringLiteral("history.sqlite3")).toStdString();
    // No batch is due while the test runs: what is on disk was written at the close.
    options.BatchMs = kMsPerDay;
    std::int64_t now = kNowMs;
    const std::unique_ptr<HistoryStore> store = HistoryStore::Open(options, [&now] { return now; });
    QVERIFY(store);

    std::vector<QString> told;
    std::vector<StatusReport> sent;
    {
        FormRig rig;
        TMainForm& form = *rig.Form;
        form.HistoryClock = [&now] { return now; };
        form.Alarms().SetNotifier(std::make_unique<RecordingNotifier>(told));
        const std::string sensor = rig.Sensor->Info().Path;
        {
            // As the sensor's dialog keeps them: read by the core at the sensor's first reading.
            AlarmSettings alarms;
            alarms.TempAboveOn = true;
            alarms.TempAbove = 30;
            alarms.DelayS = 2;
            QSettings settings;
            SensorPreferences::SetName(settings, sensor, QStringLiteral("Погреб"));
            SensorPreferences::SetAlarms(settings, sensor, alarms);
        }
        form.SetHistoryStore(store.get());
        form.show();
        QVERIFY(rig.PlugAndWaitHeld());
        for (int k = 0; k < 3; ++k) {
            sent.push_back(DistinctReport(31 + k, 48 + k, k % 2 == 0));
            MAutoLock holdWorker(rig.Link()->DeviceLock());
            rig.PutReport(MakeStatusReport(sent.back()));
            now += 1000;
            form.MainTimerTimer();
        }
        QVERIFY(form.Monitor().Held(sensor));
        QVERIFY(form.Alarms().AnyStanding());
        // Unplugged: the core holds the sensor no more, and the session has its gap.
        QVERIFY(rig.UnplugAndWaitGone());
        now += 1000;
        form.MainTimerTimer();
        QVERIFY(!form.Monitor().Held(sensor));
        QVERIFY(!form.Monitor().Session().Back().HasReading());
        QVERIFY(form.close());
        QVERIFY(!form.UsbLink());
    }

    QCOMPARE(told, (std::vector<QString>{QStringLiteral("Тревога: Погреб: Температура 33 °C выше предела 30 °C")}));
    const std::vector<StoredReading> rows = store->Readings({}, kNowMs - kMsPerDay, kNowMs + kMsPerDay);
    QCOMPARE(rows.size(), sent.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        QCOMPARE(rows[k].TimeMs, kNowMs + 1000 * static_cast<std::int64_t>(k + 1));
        QCOMPARE(rows[k].Report, sent[k]);
    }
    const std::vector<StoredAlarm> alarms = store->Alarms({}, kNowMs - kMsPerDay, kNowMs + kMsPerDay);
    QCOMPARE(alarms.size(), std::size_t{1});
    QCOMPARE(alarms[0].TimeMs, kNowMs + 3000);
    QCOMPARE(alarms[0].Kind, std::string("temperature_above"));
    QVERIFY(alarms[0].Raised);
    QCOMPARE(alarms[0].Value, 33.0);
}

// The displays' tooltip says the store's status as the core heard it: the
// store is asked once a tick, by the core, and a move shows at the next tick.
void WindowCoreTest::theTooltipSaysTheStatusTheCoreWasTold()
{
    CountingStore store;
    FormRig rig;
    TMainForm& form = *rig.Form;
    form.HistoryClock = [] { return kNowMs; };
    form.SetHistoryStore(&store);
    const int atStart = store.StatusReads;
    for (int k = 0; k < 3; ++k)
        form.MainTimerTimer();
    QCOMPARE(store.StatusReads - atStart, 3);
    QVERIFY(!form.TempDisp->toolTip().contains(QStringLiteral("История")));

    store.Now.Now = StoreStatus::State::DiskFull;
    store.Now.Reason = "История не сохраняется: диск заполнен";
    form.MainTimerTimer();
    QVERIFY(form.TempDisp->toolTip().endsWith(QStringLiteral("История не сохраняется: диск заполнен")));
    QCOMPARE(form.HumDisp->toolTip(), form.TempDisp->toolTip());
}

SOTRA_WINDOW_TEST_MAIN(WindowCoreTest)

#include "window_core_test.moc"
