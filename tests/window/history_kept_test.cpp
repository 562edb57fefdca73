// The history window over the history kept on disk: the longer ranges and
// moving back through time, what a restart shows, gaps where the program was
// not running, the bands over days, the CSV of kept rows, and what the window
// and the displays say when history cannot be kept. Real stores on temporary
// files, each with its own clock.

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "auto_lock.h"
#include "form_rig.h"
#include "history_csv.h"
#include "history_duty_chart.h"
#include "history_level_view.h"
#include "history_replay_feed.h"
#include "history_save.h"
#include "history_settings_markers.h"
#include "history_store.h"
#include "history_threshold_panel.h"
#include "history_window.h"
#include "level_csv.h"
#include "minute_csv.h"
#include "monitor_core.h"
#include "reading_format.h"
#include "reading_history.h"
#include "settings.h"
#include "spin_edit.h"
#include "test_application.h"

namespace {
// 2026-03-14 09:26:00 UTC, the clock's time in every test here.
constexpr std::int64_t kNowMs = 1'773'480'360'000;
const std::string kSensor = "usb-3-1.2";

// `rawKeepMs` longer than the readings written: the store takes no raw row
// older than it keeps raw rows.
std::unique_ptr<HistoryStore> OpenStore(const QString& path, std::int64_t rawKeepMs = 7 * kMsPerDay)
{
    HistoryStoreOptions options;
    options.Path = path.toStdString();
    options.RawKeepMs = rawKeepMs;
    options.BatchMs = kMsPerDay; // batches only when flushed, so no test waits on one
    return HistoryStore::Open(options, [] { return kNowMs; });
}

// Readings `stepMs` apart from fromMs to toMs, both in the store and, when
// given, in the session's history, as the poll cycle keeps them.
void Keep(HistoryStore& store, std::int64_t fromMs, std::int64_t toMs, std::int64_t stepMs, int temp, int hum,
    ReadingHistory* session = nullptr)
{
    for (std::int64_t t = fromMs; t <= toMs; t += stepMs) {
        store.Append(kSensor, t, DistinctReport(temp, hum, false));
        if (session)
            session->Append(t, DistinctReport(temp, hum, false), kSensor);
    }
}

// Forty minutes of readings a second up to endMs, kept and in the session:
// the temperature 22 °C (inside the band of Report's 27 on / 19 off), then
// 28 °C (on) from 20 minutes before the end, then 22 °C again from 10
// minutes before it (still on, as the sensor keeps its state inside the band). The
// output as reported, unless `levelOut` says otherwise.
void KeepSwitching(HistoryStore& store, ReadingHistory& session, bool (*levelOut)(std::int64_t agoMs) = nullptr,
    std::int64_t endMs = kNowMs)
{
    for (std::int64_t t = endMs - 40 * kMsPerMinute; t <= endMs; t += 1000) {
        const std::int64_t ago = endMs - t;
        const bool hot = ago <= 20 * kMsPerMinute && ago > 10 * kMsPerMinute;
        StatusReport report = DistinctReport(hot ? 28 : 22, 50, ago <= 20 * kMsPerMinute);
        if (levelOut)
            report.LevelOut = levelOut(ago);
        store.Append(kSensor, t, report);
        session.Append(t, report, kSensor);
    }
    store.Flush();
}

// The LEVEL output over the last hour, a reading a second from 50 to 10
// minutes before now: on at the start (a run cut by the range), off at -45,
// on at -35, off at -30, on at -20 until the last reading. Read 40 min, on
// 20 of them; 4 switches, so 6 an hour; the one whole run on is 5 min, the two
// whole runs off 10 min each.
void KeepLevelWork(HistoryStore& store, ReadingHistory& session)
{
    for (std::int64_t t = kNowMs - 50 * kMsPerMinute; t <= kNowMs - 10 * kMsPerMinute; t += 1000) {
        const std::int64_t ago = kNowMs - t;
        const bool on = ago > 45 * kMsPerMinute || (ago <= 35 * kMsPerMinute && ago > 30 * kMsPerMinute) ||
            ago <= 20 * kMsPerMinute;
        store.Append(kSensor, t, DistinctReport(23, 55, on));
        session.Append(t, DistinctReport(23, 55, on), kSensor);
    }
    store.Flush();
}

std::vector<std::uint8_t> Bytes(const sBaseCmd& record)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < sBaseCmd::kSize; ++k)
        bytes.push_back(record[k]);
    return bytes;
}

// The LEVEL output's figures seen three ways: a reading 6 days ago from a
// start that was quit at once, then a reading a second from 3 h to 1 h ago,
// the output on for the first minute of every four: 30 whole minutes on in
// 2 h read, 60 switches.
constexpr std::int64_t kLoneMs = kNowMs - 6 * kMsPerDay;
constexpr std::int64_t kReadFromMs = kNowMs - 3 * 60 * kMsPerMinute;
constexpr std::int64_t kReadToMs = kNowMs - 60 * kMsPerMinute;

// And one in the first seconds of the week before now.
constexpr std::int64_t kWeekEdgeMs = kNowMs - 7 * kMsPerDay + 5000;

void KeepFigures(HistoryStore& store)
{
    store.Append(kSensor, kWeekEdgeMs, DistinctReport(20, 47, false));
    store.Append(kSensor, kLoneMs, DistinctReport(21, 48, false));
    for (std::int64_t t = kReadFromMs; t <= kReadToMs; t += 1000)
        store.Append(kSensor, t, DistinctReport(24, 52, (t - kReadFromMs) / kMsPerMinute % 4 == 0));
    store.Flush();
}

// Kathmandu, UTC+5:45: local midnights fall at a quarter past the UTC hour,
// so days cut at UTC or on whole hours show. Russian words and a comma for
// decimals in the window, and a comma locale for C too.
class LocalDays {
public:
    LocalDays() : locale_(), zone_(qgetenv("TZ"))
    {
        qputenv("TZ", "Asia/Kathmandu");
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    ~LocalDays()
    {
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(locale_);
        // The suite runs again in another zone: leave it as it was.
        if (zone_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone_);
    }
    LocalDays(const LocalDays&) = delete;
    LocalDays& operator=(const LocalDays&) = delete;

private:
    QLocale locale_;
    QByteArray zone_;
};

// The local midnight `back` days before the one starting the clock's day, as
// the CSV writes it: 2026-03-13T18:15:00.000Z in Kathmandu. Windows' C
// library takes no zone name from TZ, so the tests compare with this and
// check the Kathmandu value where it applies.
QByteArray LocalMidnight(int back)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(kNowMs).date();
    return QByteArray::fromStdString(IsoTimeUtcMs(QDateTime(today.addDays(-back), QTime(0, 0)).toMSecsSinceEpoch()));
}

QList<QByteArray> Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().split('\n');
}

std::int64_t Points(const std::vector<QLineSeries*>& lines)
{
    std::int64_t points = 0;
    for (QLineSeries* line : lines)
        points += line->count();
    return points;
}
} // namespace

class HistoryKeptTest : public QObject {
    Q_OBJECT

private slots:
    void rangesStepBackAndForward_data();
    void rangesStepBackAndForward();
    void dayFieldJumpsToADay();
    void restartShowsWhatWasKept();
    void timeNotRunningIsAGap();
    void pollCycleKeepsEveryReadingShown();
    void monthDrawsBandsFromKeptMinutes();
    void csvOfKeptRowsAndMinutes();
    void saysWhenHistoryCannotBeKept();
    void corruptFileIsToldOnce();
    void thresholdPanelReplaysTheRange();
    void thresholdPanelSaysWhereTheOutputDisagrees();
    void thresholdPanelReplaysKeptRowsOverAWeek();
    void thresholdPanelAppliesOnceThroughTheForm();
    void statusLineSaysWhenTheOutputSwitches();
    void levelWorkOfTheRange();
    void dutyPerDayOverThirtyDays();
    void levelCsvBesideTheRange();
    void settingsChangesAreMarked();
    void figuresAgreeAcrossThePanelTheLineAndTheCsv_data();
    void figuresAgreeAcrossThePanelTheLineAndTheCsv();

private:
    QTemporaryDir folder_;
};

void HistoryKeptTest::rangesStepBackAndForward_data()
{
    QTest::addColumn<HistoryWindow::Range>("range");
    QTest::addColumn<qint64>("lengthMs");
    QTest::addColumn<QString>("button");
    QTest::newRow("10 min") << HistoryWindow::Range::TenMinutes << qint64{10 * kMsPerMinute}
                            << QStringLiteral("10 мин");
    QTest::newRow("1 h") << HistoryWindow::Range::Hour << qint64{60 * kMsPerMinute} << QStringLiteral("1 ч");
    QTest::newRow("24 h") << HistoryWindow::Range::Day << qint64{kMsPerDay} << QStringLiteral("24 ч");
    QTest::newRow("7 d") << HistoryWindow::Range::Week << qint64{7 * kMsPerDay} << QStringLiteral("7 дн");
    QTest::newRow("30 d") << HistoryWindow::Range::Month << qint64{30 * kMsPerDay} << QStringLiteral("30 дн");
    QTest::newRow("1 year") << HistoryWindow::Range::Year << qint64{365 * kMsPerDay} << QStringLiteral("1 год");
}

void HistoryKeptTest::rangesStepBackAndForward()
{
    QFETCH(HistoryWindow::Range, range);
    QFETCH(qint64, lengthMs);
    QFETCH(QString, button);

    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("steps.sqlite3")));
    ReadingHistory session;
    std::int64_t now = kNowMs;
    HistoryWindow window(session, store.get(), [&now] { return now; });
    QTRY_VERIFY(!window.Loading());
    // The range's own button, as a user clicks it.
    QPushButton* rangeButton = nullptr;
    for (QPushButton* candidate : window.findChildren<QPushButton*>()) {
        if (candidate->text() == button)
            rangeButton = candidate;
    }
    QVERIFY(rangeButton);
    QTest::mouseClick(rangeButton, Qt::LeftButton);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ShownRange(), range);
    QCOMPARE(window.ToMs() - window.FromMs(), lengthMs);
    QVERIFY(window.FollowsNow());
    QVERIFY(!window.ForwardButton()->isEnabled());

    QTest::mouseClick(window.BackButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.Loading());
    QTest::mouseClick(window.BackButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ToMs(), kNowMs - 2 * lengthMs);
    QCOMPARE(window.FromMs(), kNowMs - 3 * lengthMs);
    QVERIFY(!window.FollowsNow());
    // A period in the past stays where it is as the clock runs.
    now += 5000;
    window.Redraw();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ToMs(), kNowMs - 2 * lengthMs);

    QVERIFY(window.ForwardButton()->isEnabled());
    QTest::mouseClick(window.ForwardButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ToMs(), kNowMs - lengthMs);
    // "▶" stops at now (the clock ran 5 s meanwhile), and the range follows
    // the clock again.
    QTest::mouseClick(window.ForwardButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.Loading());
    QVERIFY(window.FollowsNow());
    QCOMPARE(window.ToMs(), now);
    QVERIFY(!window.ForwardButton()->isEnabled());
}

void HistoryKeptTest::dayFieldJumpsToADay()
{
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("day.sqlite3")));
    ReadingHistory session;
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    window.SetRange(HistoryWindow::Range::Day);
    QTRY_VERIFY(!window.Loading());
    const QDate today = QDateTime::fromMSecsSinceEpoch(kNowMs).date();
    QCOMPARE(window.DayEdit()->date(), today);
    QCOMPARE(window.DayEdit()->maximumDate(), today);

    // The range ends where the chosen day ends, in local time.
    const QDate day = today.addDays(-40);
    window.DayEdit()->setDate(day);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ToMs(), QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch());
    QCOMPARE(window.FromMs(), window.ToMs() - kMsPerDay);
    QVERIFY(!window.FollowsNow());
    // Today's end is yet to come: the range follows now again.
    window.DayEdit()->setDate(today);
    QTRY_VERIFY(!window.Loading());
    QVERIFY(window.FollowsNow());
    QCOMPARE(window.ToMs(), kNowMs);
}

void HistoryKeptTest::restartShowsWhatWasKept()
{
    const QString path = folder_.filePath(QStringLiteral("restart.sqlite3"));
    {
        // The first run: twenty minutes at 23 °C, 47 %, until 30 minutes ago.
        const std::unique_ptr<HistoryStore> store = OpenStore(path);
        ReadingHistory session;
        Keep(*store, kNowMs - 50 * kMsPerMinute, kNowMs - 30 * kMsPerMinute, 1000, 23, 47, &session);
        HistoryWindow window(session, store.get(), [] { return kNowMs - 30 * kMsPerMinute; });
        QTRY_VERIFY(!window.Loading());
        QCOMPARE(Points(window.TemperatureLines()) > 0, true);
        store->Flush();
    }
    // The second run starts with nothing in its session.
    const std::unique_ptr<HistoryStore> store = OpenStore(path);
    ReadingHistory session;
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    window.SetRange(HistoryWindow::Range::Hour);
    QTRY_VERIFY(!window.Loading());
    QVERIFY(Points(window.TemperatureLines()) > 0);
    QCOMPARE(window.TemperatureLines().size(), std::size_t{1});
    // From the first reading kept to the last, within a column of the plot.
    const auto near = [](qreal x, std::int64_t ms) { return std::abs(x - static_cast<qreal>(ms)) <= 5000; };
    for (QLineSeries* line : {window.TemperatureLines().front(), window.HumidityLines().front()}) {
        const QList<QPointF> points = line->points();
        QVERIFY(near(points.front().x(), kNowMs - 50 * kMsPerMinute));
        QVERIFY(near(points.back().x(), kNowMs - 30 * kMsPerMinute));
    }
    QCOMPARE(window.TemperatureLines().front()->at(0).y(), 23.0);
    QCOMPARE(window.HumidityLines().front()->at(0).y(), 47.0);
    QVERIFY(window.HoverText(kNowMs - 40 * kMsPerMinute).contains(QStringLiteral("23 °С")));
}

void HistoryKeptTest::timeNotRunningIsAGap()
{
    // Kept from an earlier run until 30 minutes ago; this run's session from
    // 10 minutes ago, not yet written: the line breaks between them.
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("gap.sqlite3")));
    Keep(*store, kNowMs - 50 * kMsPerMinute, kNowMs - 30 * kMsPerMinute, 1000, 21, 52);
    store->Flush();
    ReadingHistory session;
    for (std::int64_t t = kNowMs - 10 * kMsPerMinute; t <= kNowMs; t += 1000)
        session.Append(t, DistinctReport(24, 44, false), kSensor);

    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    window.SetRange(HistoryWindow::Range::Hour);
    QTRY_VERIFY(!window.Loading());
    const std::vector<QLineSeries*> lines = window.TemperatureLines();
    QCOMPARE(lines.size(), std::size_t{2});
    QVERIFY(std::abs(lines[0]->points().back().x() - static_cast<qreal>(kNowMs - 30 * kMsPerMinute)) <= 5000);
    QCOMPARE(lines[0]->at(0).y(), 21.0);
    QCOMPARE(lines[1]->at(0).x(), static_cast<qreal>(kNowMs - 10 * kMsPerMinute));
    QCOMPARE(lines[1]->at(0).y(), 24.0);
    QVERIFY(window.HoverText(kNowMs - 20 * kMsPerMinute).contains(QStringLiteral("нет данных")));

    // The session goes on: the redraw adds its new readings.
    session.Append(kNowMs + 1000, DistinctReport(25, 44, false), kSensor);
    std::int64_t later = kNowMs + 1000;
    HistoryWindow next(session, store.get(), [&later] { return later; });
    QTRY_VERIFY(!next.Loading());
    next.SetRange(HistoryWindow::Range::Hour);
    QTRY_VERIFY(!next.Loading());
    QCOMPARE(next.TemperatureLines().back()->points().back(), QPointF(static_cast<qreal>(later), 25.0));
}

void HistoryKeptTest::pollCycleKeepsEveryReadingShown()
{
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("poll.sqlite3")));
    FormRig rig;
    TMainForm& form = *rig.Form;
    std::int64_t now = kNowMs;
    form.HistoryClock = [&now] { return now; };
    form.SetHistoryStore(store.get());
    form.FormShow();
    form.MainTimerTimer(); // no sensor: nothing to keep
    QVERIFY(rig.PlugAndWaitHeld());
    {
        MAutoLock holdWorker(rig.Link()->DeviceLock());
        rig.PutReport(MakeStatusReport(ReportFields{45, 22, 2, 25, 23, 60, 55, true, true, 7}));
        now += 1000;
        form.MainTimerTimer();
    }
    store->Flush();
    const std::vector<StoredReading> kept = store->Readings({}, kNowMs - kMsPerDay, kNowMs + kMsPerDay);
    QCOMPARE(kept.size(), std::size_t{1});
    QCOMPARE(kept[0].TimeMs, now);
    QCOMPARE(kept[0].Sensor, rig.Sensor->Info().Path);
    QCOMPARE(kept[0].Report, (StatusReport(ReportFields{45, 22, 2, 25, 23, 60, 55, true, true, 7})));
    // Kept as it should: the tooltip says nothing of history.
    QVERIFY(form.TempDisp->toolTip().isEmpty());
}

void HistoryKeptTest::monthDrawsBandsFromKeptMinutes()
{
    // A reading a minute over 30 days: temperature swinging 20..26 within
    // each hour, the LEVEL output on from day -20 to day -18, and no reading
    // at all from day -12 to day -9 (the program was not running).
    const std::unique_ptr<HistoryStore> store =
        OpenStore(folder_.filePath(QStringLiteral("month.sqlite3")), 31 * kMsPerDay);
    const std::int64_t startMs = kNowMs - 30 * kMsPerDay;
    for (std::int64_t t = startMs; t <= kNowMs; t += kMsPerMinute) {
        if (t >= kNowMs - 12 * kMsPerDay && t < kNowMs - 9 * kMsPerDay)
            continue;
        const int minute = static_cast<int>((t / kMsPerMinute) % 60);
        StatusReport report = DistinctReport(20 + minute % 7, 40 + minute % 11, false);
        report.LevelOut = t >= kNowMs - 20 * kMsPerDay && t < kNowMs - 18 * kMsPerDay;
        store->Append(kSensor, t, report);
    }
    store->Flush();

    ReadingHistory session;
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    window.resize(900, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.Loading());
    window.SetRange(HistoryWindow::Range::Month);
    QTRY_VERIFY(!window.Loading());
    window.Redraw();
    QTRY_VERIFY(!window.Loading());

    // Two stretches each side of the gap, each a band from 20 to 26 with the
    // mean line inside it.
    const std::vector<QAreaSeries*> bands = window.TemperatureBands();
    QCOMPARE(bands.size(), std::size_t{2});
    QCOMPARE(window.HumidityBands().size(), std::size_t{2});
    QCOMPARE(window.TemperatureLines().size(), std::size_t{2});
    for (QAreaSeries* band : bands) {
        QVERIFY(band->upperSeries()->count() > 10);
        for (const QPointF& point : band->upperSeries()->points())
            QCOMPARE(point.y(), 26.0);
        for (const QPointF& point : band->lowerSeries()->points())
            QCOMPARE(point.y(), 20.0);
    }
    for (const QPointF& point : window.TemperatureLines().front()->points())
        QVERIFY2(point.y() > 21 && point.y() < 25, qPrintable(QString::number(point.y())));
    QVERIFY(bands[0]->upperSeries()->points().back().x() <= static_cast<qreal>(kNowMs - 12 * kMsPerDay));
    QVERIFY(bands[1]->upperSeries()->at(0).x() >= static_cast<qreal>(kNowMs - 9 * kMsPerDay));

    // The LEVEL output: bands only over its two days, full strength inside.
    const std::vector<HistorySpan>& level = window.LevelBandSpans();
    QVERIFY(!level.empty());
    QVERIFY(level.front().StartMs >= kNowMs - 20 * kMsPerDay - kMsPerDay / 24);
    QVERIFY(level.back().EndMs <= kNowMs - 18 * kMsPerDay + kMsPerDay / 24);
    QCOMPARE(window.LevelBandShares().size(), level.size());
    QCOMPARE(*std::max_element(window.LevelBandShares().begin(), window.LevelBandShares().end()), 1.0);
    // The thresholds stand where the kept settings say.
    QCOMPARE(window.TonLine()->count(), 2);
    QCOMPARE(window.TonLine()->at(0).y(), 27.0);

    // Over a year the same month is a small part, still two stretches.
    window.SetRange(HistoryWindow::Range::Year);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.TemperatureBands().size(), std::size_t{2});
    // Back to a day: the readings again, no bands.
    window.SetRange(HistoryWindow::Range::Day);
    QTRY_VERIFY(!window.Loading());
    QVERIFY(window.TemperatureBands().empty());
    QVERIFY(Points(window.TemperatureLines()) > 0);
}

void HistoryKeptTest::csvOfKeptRowsAndMinutes()
{
    // Numbers never follow the locale: a comma locale for both Qt and C.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("csv.sqlite3")));
    // Two minutes kept: 22 then 23 °C within the first (mean 22.5), the LEVEL
    // output on for one of its two readings.
    const std::int64_t minuteMs = SpanStart(kNowMs - 5 * kMsPerMinute, kMsPerMinute);
    StatusReport first = DistinctReport(22, 50, true);
    StatusReport second = DistinctReport(23, 51, false);
    store->Append(kSensor, minuteMs + 1000, first);
    store->Append(kSensor, minuteMs + 2000, second);
    store->Append(kSensor, minuteMs + kMsPerMinute + 1000, second);
    store->Flush();

    ReadingHistory session;
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    window.SetRange(HistoryWindow::Range::Hour);
    QTRY_VERIFY(!window.Loading());
    const QString raw = folder_.filePath(QStringLiteral("raw.csv"));
    QVERIFY(window.SaveCsv(raw));
    QFile rawFile(raw);
    QVERIFY(rawFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> rawLines = rawFile.readAll().split('\n');
    QCOMPARE(rawLines[0], QByteArray(kHistoryCsvHeader));
    QCOMPARE(rawLines.size(), 5); // header, three rows, the last line's end
    QVERIFY(
        rawLines[1].startsWith(QByteArray::fromStdString(IsoTimeUtcMs(minuteMs + 1000) + "," + kSensor + ",22,50,1")));

    window.SetRange(HistoryWindow::Range::Week);
    QTRY_VERIFY(!window.Loading());
    const QString minutes = folder_.filePath(QStringLiteral("minutes.csv"));
    QVERIFY(window.SaveCsv(minutes));
    QFile minutesFile(minutes);
    QVERIFY(minutesFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> minuteLines = minutesFile.readAll().split('\n');
    QCOMPARE(minuteLines[0], QByteArray(kMinuteCsvHeader));
    QCOMPARE(minuteLines.size(), 4);
    QCOMPARE(minuteLines[1],
        QByteArray::fromStdString(IsoTimeUtcMs(minuteMs) + "," + kSensor + ",2,22,22.5,23,50,50.5,51,0.5"));
    QCOMPARE(minuteLines[2],
        QByteArray::fromStdString(IsoTimeUtcMs(minuteMs + kMsPerMinute) + "," + kSensor + ",1,23,23,23,51,51,51,0"));

    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);
}

void HistoryKeptTest::saysWhenHistoryCannotBeKept()
{
    // The data folder cannot be made: a file stands where it should be (a
    // folder without write permission would not stop root).
    const QString blocker = folder_.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const std::unique_ptr<HistoryStore> store = OpenStore(blocker + QStringLiteral("/history.sqlite3"));
    store->Append(kSensor, kNowMs, DistinctReport(22, 50, false));
    store->Flush();
    QVERIFY(store->Status().Now != StoreStatus::State::Keeping);

    FormRig rig;
    TMainForm& form = *rig.Form;
    form.HistoryClock = [] { return kNowMs; };
    form.SetHistoryStore(store.get());
    form.FormShow();
    QVERIFY(rig.PlugAndWaitHeld());
    {
        MAutoLock holdWorker(rig.Link()->DeviceLock());
        rig.PutReport(MakeStatusReport(ReportFields{}));
        form.MainTimerTimer();
    }
    const QString why = QString::fromStdString(store->Status().Reason);
    QVERIFY(why.startsWith(QStringLiteral("История не сохраняется")));
    QCOMPARE(form.TempDisp->toolTip(), why);
    QCOMPARE(form.HumDisp->toolTip(), why);
    // The session's history works as before.
    QCOMPARE(form.Monitor().Session().Size(), std::size_t{1});

    HistoryWindow* window = form.ShowHistory();
    QVERIFY(window);
    QTRY_VERIFY(!window->Loading());
    QVERIFY(window->StatusLabel()->isVisible());
    QCOMPARE(window->StatusLabel()->text(), why);

    // No store at all, with the reason the program gives.
    form.SetHistoryStore(nullptr, QStringLiteral("демонстрация без --history-minutes"));
    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->toolTip(), QStringLiteral("История не сохраняется: демонстрация без --history-minutes"));
}

void HistoryKeptTest::corruptFileIsToldOnce()
{
    const QString path = folder_.filePath(QStringLiteral("corrupt.sqlite3"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    const std::unique_ptr<HistoryStore> store = OpenStore(path);
    store->Append(kSensor, kNowMs, DistinctReport(22, 50, false));
    store->Flush();
    const QString notice = QString::fromStdString(store->Status().Notice);
    QVERIFY(!notice.isEmpty());

    FormRig rig;
    TMainForm& form = *rig.Form;
    form.HistoryClock = [] { return kNowMs; };
    form.SetHistoryStore(store.get());
    form.FormShow();
    form.MainTimerTimer();
    form.MainTimerTimer();
    QCOMPARE(rig.Log.Count(notice.toStdString()), 1);
    QVERIFY(form.TempDisp->toolTip().contains(notice));
    HistoryWindow* window = form.ShowHistory();
    QVERIFY(window);
    QTRY_VERIFY(!window->Loading());
    QCOMPARE(window->StatusLabel()->text(), notice);
}

void HistoryKeptTest::thresholdPanelReplaysTheRange()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("replay.sqlite3")));
    ReadingHistory session;
    KeepSwitching(*store, session);
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.Loading());
    HistoryThresholdPanel& panel = *window.ThresholdPanel();
    QVERIFY(!panel.isVisible());
    QVERIFY(window.WouldBeBandSpans().empty());

    // Opened: filled from the sensor, and the replay of its own thresholds
    // is what the output did.
    window.ThresholdsButton()->click();
    QTRY_VERIFY(!window.Loading());
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.Thresholds(), (LevelThresholds{27, 19, 76, 41, true}));
    // The replay runs off the UI thread; its figures come after.
    QTRY_VERIFY(!window.Loading());
    QVERIFY(!panel.ApplyButton()->isEnabled());
    QVERIFY(panel.CheckLabel()->isHidden());
    QCOMPARE(panel.Replay().OnSpans, (std::vector<HistorySpan>{{kNowMs - 20 * kMsPerMinute, kNowMs}}));
    // The readings begin 20 minutes into the hour, and it says so.
    const QString from =
        QDateTime::fromMSecsSinceEpoch(kNowMs - 40 * kMsPerMinute).toString(QStringLiteral("dd.MM HH:mm:ss"));
    QCOMPARE(panel.FiguresLabel()->text(),
        QStringLiteral("Выход LEVEL включён 50,0 % времени, было бы 50,0 %;   переключений в час 1,5, было бы 1,5.\n"
                       "Показания для повтора есть с ") +
            from + QLatin1Char('.'));

    // Off at 23 °C: the output would have gone off as the 28 °C ended.
    for (int step = 0; step < 4; ++step)
        panel.ToffEdit()->stepBy(1);
    QCOMPARE(panel.Thresholds().Toff, 23);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(
        panel.Replay().OnSpans, (std::vector<HistorySpan>{{kNowMs - 20 * kMsPerMinute, kNowMs - 10 * kMsPerMinute}}));
    QCOMPARE(window.WouldBeBandSpans().size(), std::size_t{1});
    QCOMPARE(window.WouldBeBandSpans()[0].StartMs, kNowMs - 20 * kMsPerMinute);
    QCOMPARE(panel.FiguresLabel()->text().section(QLatin1Char('\n'), 0, 0),
        QStringLiteral("Выход LEVEL включён 50,0 % времени, было бы 25,0 %;   переключений в час 1,5, было бы 3,0."));
    // The real bands stay as they were.
    QCOMPARE(window.LevelBandSpans().size(), std::size_t{1});
    QCOMPARE(window.LevelBandSpans()[0].StartMs, kNowMs - 20 * kMsPerMinute);

    // Closed: the would-be bands go with it.
    window.ThresholdsButton()->click();
    QTRY_VERIFY(!window.Loading());
    QVERIFY(window.WouldBeBandSpans().empty());
    QLocale::setDefault(previous);
}

void HistoryKeptTest::thresholdPanelSaysWhereTheOutputDisagrees()
{
    // Reported on for five minutes at 22 °C where the sensor's thresholds
    // had it off: the replay cannot explain it, and says so.
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("disagree.sqlite3")));
    ReadingHistory session;
    KeepSwitching(*store, session, [](std::int64_t ago) {
        return ago <= 20 * kMsPerMinute || (ago <= 35 * kMsPerMinute && ago > 30 * kMsPerMinute);
    });
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    window.ThresholdsButton()->setChecked(true);
    QTRY_VERIFY(!window.Loading());
    const HistoryThresholdPanel& panel = *window.ThresholdPanel();
    QCOMPARE(panel.Check().DisagreeingReadings, 300);
    QVERIFY(!panel.CheckLabel()->isHidden());
    QVERIFY(panel.CheckLabel()->text().startsWith(
        QStringLiteral("Повтор по текущим порогам расходится с выходом датчика: 300 показаний")));
}

void HistoryKeptTest::thresholdPanelReplaysKeptRowsOverAWeek()
{
    // Over a week the replay reads the store's rows, then as the clock runs
    // only those kept since.
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("week.sqlite3")));
    ReadingHistory before; // another session's: this one has read nothing yet
    const std::int64_t endMs = kNowMs - 2 * kMsPerDay;
    KeepSwitching(*store, before, nullptr, endMs);
    ReadingHistory session;
    std::int64_t now = kNowMs;
    HistoryWindow window(session, store.get(), [&now] { return now; });
    QTRY_VERIFY(!window.Loading());
    window.SetRange(HistoryWindow::Range::Week);
    QTRY_VERIFY(!window.Loading());
    window.ThresholdsButton()->setChecked(true);
    HistoryThresholdPanel& panel = *window.ThresholdPanel();
    // The thresholds come from the rows read, off the UI thread.
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(panel.Thresholds(), (LevelThresholds{27, 19, 76, 41, true}));
    QVERIFY(!panel.ApplyButton()->isEnabled()); // no sensor read now
    for (int step = 0; step < 4; ++step)
        panel.ToffEdit()->stepBy(1);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(
        panel.Replay().OnSpans, (std::vector<HistorySpan>{{endMs - 20 * kMsPerMinute, endMs - 10 * kMsPerMinute}}));

    // Five minutes at 28 °C kept later: on again with them, a minute on.
    for (std::int64_t t = endMs + 1000; t <= endMs + 5 * kMsPerMinute; t += 1000)
        store->Append(kSensor, t, DistinctReport(28, 50, true));
    store->Flush();
    now += HistoryReplayFeed::kRefetchMs;
    window.Redraw();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(panel.Replay().OnSpans,
        (std::vector<HistorySpan>{
            {endMs - 20 * kMsPerMinute, endMs - 10 * kMsPerMinute}, {endMs + 1000, endMs + 5 * kMsPerMinute}}));

    // A year is replayed over its last 30 days, and the panel says so.
    window.SetRange(HistoryWindow::Range::Year);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(panel.FromMs(), now - 30 * kMsPerDay);
    QVERIFY(panel.FiguresLabel()->text().contains(QStringLiteral("Повтор охватывает последние 30 дней периода.")));
    QCOMPARE(panel.Replay().OnSpans.size(), std::size_t{2});
}

void HistoryKeptTest::thresholdPanelAppliesOnceThroughTheForm()
{
    FormRig rig;
    TMainForm& form = *rig.Form;
    const std::int64_t now = kNowMs;
    form.HistoryClock = [now] { return now; };
    form.FormShow();
    QVERIFY(rig.PlugAndWaitHeld());
    // The worker kept out, so the queue shows what the ticks put there.
    const auto commandsOfNextTick = [&rig, &form] {
        MAutoLock holdWorker(rig.Link()->DeviceLock());
        rig.Link()->OutQueue().Clear();
        rig.Link()->InQueue().Clear();
        form.MainTimerTimer();
        return rig.PendingCommands();
    };
    {
        MAutoLock holdWorker(rig.Link()->DeviceLock());
        rig.PutReport(MakeStatusReport(ReportFields{45, 22, 2, 25, 23, 60, 55, true, false, 7}));
        form.MainTimerTimer();
    }
    HistoryWindow* window = form.ShowHistory();
    QVERIFY(window);
    QTRY_VERIFY(!window->Loading());
    window->ThresholdsButton()->setChecked(true);
    HistoryThresholdPanel& panel = *window->ThresholdPanel();
    QCOMPARE(panel.Thresholds(), (LevelThresholds{25, 23, 60, 55, true}));
    QVERIFY(!panel.ApplyButton()->isEnabled());

    // Changes alone send nothing.
    panel.TonEdit()->stepBy(1);
    panel.HoffEdit()->stepBy(-1);
    panel.ActLevelBox()->click();
    QTRY_VERIFY(!window->Loading());
    QVERIFY(panel.ApplyButton()->isEnabled());
    std::vector<sBaseCmd> commands = commandsOfNextTick();
    QCOMPARE(commands.size(), std::size_t{1});
    QCOMPARE(Bytes(commands[0]), Bytes(MakeStatusRequest()));

    // "Применить": one settings command with the panel's values and the
    // sensor's offset and display time, at the next tick.
    panel.ApplyButton()->click();
    QTRY_VERIFY(!window->Loading());
    QVERIFY(!panel.ApplyButton()->isEnabled());
    commands = commandsOfNextTick();
    QCOMPARE(commands.size(), std::size_t{1});
    QCOMPARE(Bytes(commands[0]), Bytes(EncodeSettingsCommand(Settings{2, 7, 26, 23, 60, 54, false})));
    commands = commandsOfNextTick();
    QCOMPARE(commands.size(), std::size_t{1});
    QCOMPARE(Bytes(commands[0]), Bytes(MakeStatusRequest()));

    // The sensor gone: nothing to apply to.
    QVERIFY(rig.UnplugAndWaitGone());
    form.MainTimerTimer();
    window->Redraw();
    QTRY_VERIFY(!window->Loading());
    panel.TonEdit()->stepBy(1);
    QVERIFY(!panel.ApplyButton()->isEnabled());
    QVERIFY(!form.ApplyLevelThresholds(panel.Thresholds()));
    QVERIFY(!form.SettingsDirty);
}

void HistoryKeptTest::statusLineSaysWhenTheOutputSwitches()
{
    // On since 28 °C, kept on at 26 °C, then cooling by a degree a minute
    // towards the 19 °C that switches it off; then the same, steady at 21 °C.
    ReadingHistory cooling;
    ReadingHistory steady;
    for (std::int64_t t = kNowMs - 40 * kMsPerMinute; t <= kNowMs; t += 1000) {
        const std::int64_t ago = kNowMs - t;
        const int falling =
            ago > 30 * kMsPerMinute ? 28 : 21 + static_cast<int>(std::min<std::int64_t>(ago / kMsPerMinute, 5));
        cooling.Append(t, DistinctReport(falling, 50, true), kSensor);
        steady.Append(t, DistinctReport(ago > 30 * kMsPerMinute ? 28 : 21, 50, true), kSensor);
    }
    HistoryWindow window(cooling, [] { return kNowMs; });
    QVERIFY(window.StatusLabel()->text().startsWith(QStringLiteral("Выход LEVEL выключится примерно через ")));
    HistoryWindow still(steady, [] { return kNowMs; });
    QVERIFY(still.StatusLabel()->text().isEmpty());
}

void HistoryKeptTest::levelWorkOfTheRange()
{
    const LocalDays days;
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("level.sqlite3")));
    ReadingHistory session;
    KeepLevelWork(*store, session);
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    HistoryLevelView* level = window.LevelView();

    // An hour: every figure, from the readings.
    const LevelFigures& hour = level->Figures();
    QVERIFY(!hour.FromMinutes);
    QCOMPARE(hour.ReadMs, 40 * kMsPerMinute);
    QCOMPARE(hour.OnShare.value_or(-1), 0.5);
    QCOMPARE(hour.SwitchesPerHour.value_or(-1), 6.0);
    QCOMPARE(hour.MeanOnMs.value_or(-1), 5.0 * kMsPerMinute);
    QCOMPARE(hour.MeanOffMs.value_or(-1), 10.0 * kMsPerMinute);
    QCOMPARE(level->SummaryLabel()->text(),
        QStringLiteral("Выход LEVEL за период: включён 50,0 % времени, переключений в час: 6,0, "
                       "в среднем включён 5 мин, выключен 10 мин"));

    // The last ten minutes hold one reading, so nothing was read; the ten
    // before are the last run on, cut by both ends, so no whole run.
    window.SetRange(HistoryWindow::Range::TenMinutes);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(level->SummaryLabel()->text(),
        QStringLiteral("Выход LEVEL за период: включён — % времени, переключений в час: —, "
                       "в среднем включён —, выключен —"));
    window.StepBack();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(level->Figures().OnShare.value_or(-1), 1.0);
    QVERIFY(level->SummaryLabel()->text().endsWith(QStringLiteral("в среднем включён —, выключен —")));

    // A week: the share alone, from the kept minutes (1201 of 2401 readings on).
    window.SetRange(HistoryWindow::Range::Week);
    QTRY_VERIFY(!window.Loading());
    QVERIFY(level->Figures().FromMinutes);
    QCOMPARE(level->Figures().OnShare.value_or(-1), 1201.0 / 2401.0);
    QVERIFY(!level->Figures().SwitchesPerHour);
    QVERIFY(level->SummaryLabel()->text().startsWith(
        QStringLiteral("Выход LEVEL за период: включён 50,0 % времени (по минутным данным")));
}

void HistoryKeptTest::dutyPerDayOverThirtyDays()
{
    const LocalDays days;
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("duty.sqlite3")));
    // An hour from 03:00 local on three days, a reading a minute, the output
    // on for its first `on` minutes: 3 days ago 15, yesterday 45, today 30.
    const QDate today = QDateTime::fromMSecsSinceEpoch(kNowMs).date();
    const std::pair<int, int> kept[] = {{3, 15}, {1, 45}, {0, 30}};
    for (const auto& [back, on] : kept) {
        const std::int64_t threeAm = QDateTime(today.addDays(-back), QTime(3, 0)).toMSecsSinceEpoch();
        for (int minute = 0; minute < 60; ++minute)
            store->Append(kSensor, threeAm + minute * kMsPerMinute + 7000, DistinctReport(21, 60, minute < on));
    }
    store->Flush();
    ReadingHistory session;
    session.Append(kNowMs, DistinctReport(21, 60, false), kSensor);
    std::int64_t now = kNowMs;
    HistoryWindow window(session, store.get(), [&now] { return now; });
    QTRY_VERIFY(!window.Loading());
    window.SetRange(HistoryWindow::Range::Day);
    QTRY_VERIFY(!window.Loading());
    HistoryLevelView* level = window.LevelView();
    QCOMPARE(level->DaysReads(), 0); // not before the window is shown
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(level->DaysReads(), 1);
    HistoryDutyChart* duty = level->DutyChart();
    QVERIFY(duty->View()->isVisible());
    QCOMPARE(duty->Chart()->title(), QStringLiteral("Доля включения выхода LEVEL по дням, 30 дней"));

    // 14.03.2026 09:26 UTC is 15:11 in Kathmandu: today ends at 18:15 UTC.
    const std::vector<DayDuty>& shown = duty->Days();
    QCOMPARE(shown.size(), std::size_t{30});
    QCOMPARE(QByteArray::fromStdString(IsoTimeUtcMs(shown.back().EndMs)), LocalMidnight(-1));
    QCOMPARE(QByteArray::fromStdString(IsoTimeUtcMs(shown.front().StartMs)), LocalMidnight(29));
#ifndef Q_OS_WIN
    QCOMPARE(LocalMidnight(-1), QByteArray("2026-03-14T18:15:00.000Z"));
#endif
    for (std::size_t day = 0; day < shown.size(); ++day) {
        if (day == 26 || day == 28 || day == 29)
            continue;
        QVERIFY2(!shown[day].OnShare, qPrintable(QString::number(day)));
    }
    QCOMPARE(shown[26].OnShare.value_or(-1), 0.25);
    QCOMPARE(shown[28].OnShare.value_or(-1), 0.75);
    QCOMPARE(shown[29].OnShare.value_or(-1), 0.5);
    QCOMPARE(shown[29].MinutesRead, 60);
    const QList<QPointF> points = duty->Points();
    QCOMPARE(points.size(), 3);
    QCOMPARE(points[0].y(), 25.0);
    QCOMPARE(points[2].y(), 50.0);
    QCOMPARE(static_cast<std::int64_t>(points[2].x()), shown[29].StartMs + (shown[29].EndMs - shown[29].StartMs) / 2);
    // Today's share is of the hours so far: its point is apart.
    QCOMPARE(duty->UnderWayPoints(), QList<QPointF>{points[2]});

    // Read when the period moves, not at every draw.
    const int reads = level->DaysReads();
    now += 3000;
    window.Redraw();
    QTRY_VERIFY(!window.Loading());
    window.Redraw();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(level->DaysReads(), reads);
    // Following now, today's share is read again every few minutes.
    now += HistoryLevelView::kDaysRereadMs;
    window.Redraw();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(level->DaysReads(), reads + 1);
    now = kNowMs;
    window.StepBack();
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(level->DaysReads(), reads + 2);
    // The 30 days end with yesterday now: today's 50 % is gone, and every
    // day shown is over.
    QCOMPARE(duty->Days().back().OnShare.value_or(-1), 0.75);
    QCOMPARE(duty->Points().size(), 2);
    QVERIFY(duty->UnderWayPoints().isEmpty());
}

void HistoryKeptTest::levelCsvBesideTheRange()
{
    const LocalDays days;
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("level-csv.sqlite3")));
    ReadingHistory session;
    KeepLevelWork(*store, session);
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(LevelCsvPath(QStringLiteral("/a.b/history.csv")), QStringLiteral("/a.b/history-level.csv"));
    QCOMPARE(LevelCsvPath(QStringLiteral("/a.b/history")), QStringLiteral("/a.b/history-level"));

    // A day from the readings, cut at Kathmandu's midnight, 18:15 UTC.
    window.SetRange(HistoryWindow::Range::Day);
    QTRY_VERIFY(!window.Loading());
    QVERIFY(window.SaveCsv(folder_.filePath(QStringLiteral("day.csv"))));
    const QList<QByteArray> day = Lines(folder_.filePath(QStringLiteral("day-level.csv")));
    QCOMPARE(day.size(), 5); // header, the range, two days, the last line's end
    QCOMPARE(day[0], QByteArray(kLevelCsvHeader));
    const QByteArray figures = "," + QByteArray::fromStdString(kSensor) + ",readings,2400,0.5,6,300,600";
    QCOMPARE(day[1], "range,2026-03-13T09:26:00.000Z,2026-03-14T09:26:00.000Z" + figures);
    QCOMPARE(day[2], "day,2026-03-13T09:26:00.000Z," + LocalMidnight(0) + ",usb-3-1.2,readings,0,,,,");
    QCOMPARE(day[3], "day," + LocalMidnight(0) + ",2026-03-14T09:26:00.000Z" + figures);
#ifndef Q_OS_WIN
    QCOMPARE(LocalMidnight(0), QByteArray("2026-03-13T18:15:00.000Z"));
#endif

    // A week from the kept minutes: the share alone, 41 minutes read.
    window.SetRange(HistoryWindow::Range::Week);
    QTRY_VERIFY(!window.Loading());
    QVERIFY(window.SaveCsv(folder_.filePath(QStringLiteral("week.csv"))));
    const QList<QByteArray> week = Lines(folder_.filePath(QStringLiteral("week-level.csv")));
    QCOMPARE(week.size(), 11); // header, the range, eight days cut by the range, the end
    const QByteArray share = ",usb-3-1.2,minutes,2460,0.5,,,";
    QCOMPARE(week[1], "range,2026-03-07T09:26:00.000Z,2026-03-14T09:26:00.000Z" + share);
    QCOMPARE(week[2], "day,2026-03-07T09:26:00.000Z," + LocalMidnight(6) + ",usb-3-1.2,minutes,0,,,,");
    QCOMPARE(week[9], "day," + LocalMidnight(0) + ",2026-03-14T09:26:00.000Z" + share);

    // A folder where the figures should go: said, naming that file.
    const QString blocked = folder_.filePath(QStringLiteral("blocked-level.csv"));
    QVERIFY(QDir().mkpath(blocked));
    QString error;
    QVERIFY(!window.SaveCsv(folder_.filePath(QStringLiteral("blocked.csv")), &error));
    QVERIFY2(error.startsWith(blocked + QStringLiteral(": ")), qPrintable(error));
}

void HistoryKeptTest::settingsChangesAreMarked()
{
    const std::unique_ptr<HistoryStore> store = OpenStore(folder_.filePath(QStringLiteral("changes.sqlite3")));
    // First seen 3 h ago (no change), Hon 76 → 70 2 h ago, Ton 27 → 22 and
    // Toff 19 → 24 20 min ago.
    StatusReport first = DistinctReport(22, 50, false);
    StatusReport second = first;
    second.Hon = 70;
    StatusReport third = second;
    third.Ton = 22;
    third.Toff = 24;
    store->Append(kSensor, kNowMs - 180 * kMsPerMinute, first);
    store->Append(kSensor, kNowMs - 120 * kMsPerMinute, second);
    store->Append(kSensor, kNowMs - 20 * kMsPerMinute, third);
    store->Flush();
    ReadingHistory session;
    session.Append(kNowMs, third, kSensor);
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.Loading());

    HistorySettingsMarkers* markers = window.SettingsMarkers();
    QCOMPARE(markers->Texts(), QStringList{QStringLiteral("Ton 27 → 22, Toff 19 → 24")});
    const QRectF plot = window.Chart()->plotArea();
    QCOMPARE(markers->X(kNowMs - 20 * kMsPerMinute), plot.left() + plot.width() * 40.0 / 60.0);
    window.SetRange(HistoryWindow::Range::Day);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(
        markers->Texts(), (QStringList{QStringLiteral("Hon 76 → 70"), QStringLiteral("Ton 27 → 22, Toff 19 → 24")}));
    window.SetRange(HistoryWindow::Range::TenMinutes);
    QTRY_VERIFY(!window.Loading());
    QVERIFY(markers->Changes().empty());

    Settings old;
    old.ActLevel = true;
    old.Toffs = -1;
    old.DispTime = 5;
    Settings now = old;
    now.ActLevel = false;
    now.Toffs = 2;
    now.DispTime = 7;
    QCOMPARE(SettingsChangeText(old, now), QStringLiteral("Toffs -1 → 2, Tdisp 5 → 7, полярность прямая → обратная"));
}

SOTRA_WINDOW_TEST_MAIN(HistoryKeptTest)

void HistoryKeptTest::figuresAgreeAcrossThePanelTheLineAndTheCsv_data()
{
    QTest::addColumn<HistoryWindow::Range>("range");
    QTest::addColumn<QString>("panelShare"); // the real share in the panel
    QTest::addColumn<QString>("lineShare"); // the range's line under the chart
    QTest::addColumn<QString>("switches"); // per hour, in the panel and, from readings, in the line
    QTest::addColumn<qint64>("panelFromMs"); // "есть с" in the panel, 0 for nothing said
    QTest::addColumn<int>("samples"); // the readings in the CSV's rows
    QTest::addColumn<double>("levelShare"); // the level CSV's range row
    QTest::addColumn<qint64>("laterMs"); // the clock moved on this much after the window opened

    // Up to a day the same readings make every figure.
    QTest::newRow("24 h") << HistoryWindow::Range::Day << "25,0 %"
                          << "25,0 %"
                          << "30,0" << qint64{kReadFromMs} << 7201 << 0.25 << qint64{0};
    // Over days the line and the CSV take the kept minutes, the lone
    // readings' too, where the panel replays the time read: the share is
    // the same to its decimal, and the panel says from when it counts (not
    // from a lone reading, which counts no time).
    QTest::newRow("7 d") << HistoryWindow::Range::Week << "25,0 %"
                         << "25,0 %"
                         << "30,0" << qint64{kReadFromMs} << 7203 << 1801.0 / 7203 << qint64{0};
    QTest::newRow("30 d") << HistoryWindow::Range::Month << "25,0 %"
                          << "25,0 %"
                          << "30,0" << qint64{kReadFromMs} << 7203 << 1801.0 / 7203 << qint64{0};
    // Half a minute on, the week's first minute starts before the range: the
    // CSV leaves it out as the line does, though it was read with the rest.
    QTest::newRow("7 d, half a minute on") << HistoryWindow::Range::Week << "25,0 %"
                                           << "25,0 %"
                                           << "30,0" << qint64{kReadFromMs} << 7202 << 1801.0 / 7202 << qint64{30'000};
}

void HistoryKeptTest::figuresAgreeAcrossThePanelTheLineAndTheCsv()
{
    QFETCH(HistoryWindow::Range, range);
    QFETCH(QString, panelShare);
    QFETCH(QString, lineShare);
    QFETCH(QString, switches);
    QFETCH(qint64, panelFromMs);
    QFETCH(int, samples);
    QFETCH(double, levelShare);
    QFETCH(qint64, laterMs);

    const LocalDays days;
    // The retention the product ships.
    HistoryStoreOptions options;
    options.Path = folder_.filePath(QStringLiteral("figures-%1.sqlite3").arg(static_cast<int>(range))).toStdString();
    const std::unique_ptr<HistoryStore> store = HistoryStore::Open(options, [] { return kNowMs; });
    KeepFigures(*store);
    ReadingHistory session;
    std::int64_t now = kNowMs;
    HistoryWindow window(session, store.get(), [&now] { return now; });
    QTRY_VERIFY(!window.Loading());
    window.SetRange(range);
    QTRY_VERIFY(!window.Loading());
    window.ThresholdsButton()->setChecked(true);
    now += laterMs;
    window.Redraw();
    QTRY_VERIFY(!window.Loading());

    const QString panel = window.ThresholdPanel()->FiguresLabel()->text();
    QVERIFY2(panel.startsWith(QStringLiteral("Выход LEVEL включён %1 времени, ").arg(panelShare)) &&
            panel.contains(QStringLiteral("переключений в час %1, ").arg(switches)),
        qPrintable(panel));
    const QString from = QDateTime::fromMSecsSinceEpoch(panelFromMs).toString(QStringLiteral("dd.MM HH:mm:ss"));
    QCOMPARE(
        panel.contains(QStringLiteral("Показания для повтора есть с ") + from + QLatin1Char('.')), panelFromMs != 0);
    const QString line = window.LevelView()->SummaryLabel()->text();
    QVERIFY2(
        line.startsWith(QStringLiteral("Выход LEVEL за период: включён %1 времени").arg(lineShare)), qPrintable(line));
    if (HistoryWindow::DrawsMinutes(range)) {
        // Says where the switches are counted, the panel being one place.
        QVERIFY2(line.contains(QStringLiteral("«Пороги…»")), qPrintable(line));
    } else {
        QVERIFY2(line.contains(QStringLiteral("переключений в час: %1").arg(switches)), qPrintable(line));
    }

    // The CSV counts each reading once: no minute holds more than 60 of a
    // reading a second, the one at :00.000 in the minute it starts.
    const QString path = folder_.filePath(QStringLiteral("figures-%1.csv").arg(static_cast<int>(range)));
    QVERIFY(window.SaveCsv(path));
    const QList<QByteArray> rows = Lines(path);
    int counted = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows[i].isEmpty())
            continue;
        if (HistoryWindow::DrawsMinutes(range)) {
            const int inMinute = rows[i].split(',')[2].toInt();
            QVERIFY2(inMinute >= 1 && inMinute <= 60, rows[i].constData());
            counted += inMinute;
        } else {
            ++counted;
        }
    }
    QCOMPARE(counted, samples);
    const QList<QByteArray> level = Lines(LevelCsvPath(path));
    QVERIFY(level.size() > 1 && level[1].startsWith("range,"));
    QCOMPARE(level[1].split(',')[6].toDouble(), std::round(levelShare * 1000) / 1000);
    QVERIFY(level[1].contains(HistoryWindow::DrawsMinutes(range) ? ",minutes," : ",readings,"));
}

#include "history_kept_test.moc"
#include "time_units.h"
