// The history window: how it is opened and closed from the main window, what
// the poll cycle feeds it, where its lines stand on the picture, and what it
// saves.

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include <cstdint>
#include <functional>

#include "auto_lock.h"
#include "form_rig.h"
#include "history_csv.h"
#include "history_legend.h"
#include "history_save_dialog.h"
#include "history_window.h"
#include "monitor_core.h"
#include "reading_history.h"
#include "test_application.h"

namespace {
// 2026-01-01 12:00:00 UTC, the end of every drawn range here.
constexpr std::int64_t kNowMs = 1'767'268'800'000;

// Ten minutes of readings every second up to kNowMs: 22 °C, 70 %, the LEVEL
// output on in the middle two minutes, no sensor from -7 to -6 min.
void FillTenMinutes(ReadingHistory& history)
{
    // Thresholds set apart from each other and from the readings (Ton 28 and Toff 18 against 22
    // °C, Hon 80 and Hoff 40 against 70 %), so each line in a picture can be told apart by its
    // height alone.
    StatusReport report;
    report.Temp = 22;
    report.Hum = 70;
    report.Ton = 28;
    report.Toff = 18;
    report.Hon = 80;
    report.Hoff = 40;
    // From -600 s to 0 s inclusive, one step per second, gives 601 samples before the gap is taken
    // out.
    for (std::int64_t t = kNowMs - 10 * kMsPerMinute; t <= kNowMs; t += 1000) {
        // Both bounds are strict, so the gap covers -419 s to -361 s, which is 59 samples; the
        // readings at exactly -7 min and -6 min are still kept on either side.
        if (t > kNowMs - 7 * kMsPerMinute && t < kNowMs - 6 * kMsPerMinute) {
            history.AppendGap(t);
            continue;
        }
        // Strict bounds again: the output is on from -239 s through -121 s, and the first sample
        // with it off again is the one at -120 s.
        report.LevelOut = t > kNowMs - 4 * kMsPerMinute && t < kNowMs - 2 * kMsPerMinute;
        history.Append(t, report, "sim:sensor0");
    }
}

// Loose colour classes rather than exact values, so antialiased edge pixels of a line still count
// while the pale background does not.
bool IsRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}
bool IsGreen(QRgb c)
{
    return qGreen(c) > 110 && qRed(c) < 90 && qBlue(c) < 90;
}
// Each of the three channels must be within 39 of the wanted colour.
bool IsNear(QRgb c, const QColor& want)
{
    return std::abs(qRed(c) - want.red()) < 40 && std::abs(qGreen(c) - want.green()) < 40 &&
        std::abs(qBlue(c) - want.blue()) < 40;
}
bool IsTemperatureThreshold(QRgb c)
{
    return IsNear(c, HistoryWindow::kTemperatureThresholdColour);
}

// The window drawing FillTenMinutes' ten minutes, shown and laid out.
struct ShownWindow {
    // history is declared before window, so it is already constructed when the window's
    // constructor receives it.
    ShownWindow() : window(history, [] { return kNowMs; })
    {
        FillTenMinutes(history);
        window.SetRange(HistoryWindow::Range::TenMinutes);
        // Waits until the range's data has been taken in, so the drawing and the checks after it
        // see the loaded series.
        QTRY_VERIFY(!window.Loading());
        window.resize(900, 560);
        window.show();
        // Recorded rather than verified, because a constructor cannot fail the test; each user
        // checks laidOut first.
        laidOut = QTest::qWaitForWindowExposed(&window);
        window.Redraw(); // with the plot laid out
    }
    ReadingHistory history;
    HistoryWindow window;
    bool laidOut = false;
};

// Chooses in an open save dialog as a user does: the folder, the type, then
// the name typed in.
void Choose(QFileDialog& dialog, const QString& folder, const QString& filter, const QString& typed)
{
    // Finds the dialog's own child widgets by object name, so this works only with the
    // widget-based file dialog, not a native one.
    dialog.setDirectory(folder);
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // A failed QVERIFY returns only from this helper, which is why callers check
    // QTest::currentTestFailed() afterwards.
    QVERIFY(types);
    QVERIFY(types->findText(filter) >= 0);
    // Steps through the type box with the keyboard as a user would, so the dialog's own reaction
    // to a change of filter runs too.
    while (types->currentText() != filter)
        QTest::keyClick(types, Qt::Key_Down);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    // Cleared first, because the dialog may already hold a suggested name that the typed text
    // would otherwise be appended to.
    name->clear();
    QTest::keyClicks(name, typed);
}

QPushButton* SaveButton(QFileDialog& dialog)
{
    // Yields nullptr when there is no button box, which the caller treats as nothing to click.
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
}

// The picture of the chart and where values land on it.
struct Picture {
    // The image is grabbed once at construction, so any later redraw of the window is not seen by
    // this Picture.
    explicit Picture(const HistoryWindow& window)
        : view(*window.ChartView()), chart(*window.Chart()), image(view.grab().toImage())
    { }

    // Where (time, value) of a series' axes lands in the picture.
    QPoint At(std::int64_t timeMs, double value, QLineSeries* series) const
    {
        // Uses the series' own attached axes for the mapping, so any series on the same axes maps
        // a point to the same place.
        const QPointF inChart = chart.mapToPosition(QPointF(static_cast<qreal>(timeMs), value), series);
        // Goes from chart item coordinates through the scene to the view's widget coordinates,
        // where the grabbed image's pixels are indexed.
        return view.mapFromScene(chart.mapToScene(inChart));
    }
    // The rows of column x, within `reach` of y, whose pixel passes `is`.
    int Hits(int x, int y, int reach, const std::function<bool(QRgb)>& is) const
    {
        int hits = 0;
        // Rows are clamped to the image, so a reach near the top or bottom edge does not read
        // outside it.
        for (int row = std::max(0, y - reach); row <= std::min(image.height() - 1, y + reach); ++row)
            hits += is(image.pixel(x, row)) ? 1 : 0;
        return hits;
    }
    // The share of row y's pixels from x0 to x1 passing `is`.
    double RowShare(int y, int x0, int x1, const std::function<bool(QRgb)>& is) const
    {
        int hits = 0;
        for (int x = x0; x <= x1; ++x)
            hits += is(image.pixel(x, y)) ? 1 : 0;
        // A fraction from 0 to 1: with x0 = 100 and x1 = 199, 30 matching pixels give 0.3.
        return static_cast<double>(hits) / (x1 - x0 + 1);
    }

    QChartView& view;
    QChart& chart;
    QImage image;
};
} // namespace

// Needed so these types can serve as data-table columns and be read back with QFETCH.
Q_DECLARE_METATYPE(HistoryWindow::Range)
Q_DECLARE_METATYPE(Threshold)
Q_DECLARE_METATYPE(HistorySaveDialog::FileType)

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensFromADisplay_data();
    void opensFromADisplay();
    void closesWithTheMainWindow();
    void pollCycleFeedsTheHistory();
    void linesStandWhereTheValuesSay();
    void thresholdLinesStandAtTheirSettings_data();
    void thresholdLinesStandAtTheirSettings();
    void rangesAndGaps_data();
    void rangesAndGaps();
    void hoverShowsTimeAndBothValues();
    void savesTheShownRange();
    void saveDialogAsksAboutTheNameItWrites_data();
    void saveDialogAsksAboutTheNameItWrites();
    void saveWritesTheChosenTypeToTheChosenName();
};

void HistoryWindowTest::opensFromADisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("double-click on the temperature") << "TempDisp" << false;
    QTest::newRow("double-click on the humidity") << "HumDisp" << false;
    QTest::newRow("menu of the temperature") << "TempDisp" << true;
    QTest::newRow("menu of the humidity") << "HumDisp" << true;
}

void HistoryWindowTest::opensFromADisplay()
{
    QFETCH(QString, display);
    QFETCH(bool, byMenu);

    TMainForm form;
    // Stopped so no poll cycle runs during the test and changes the form behind its back.
    form.MainTimer->stop();
    QWidget* target = form.findChild<QWidget*>(display);
    QVERIFY(target);
    const auto open = [&] {
        if (!byMenu) {
            QTest::mouseDClick(target, Qt::LeftButton);
            return;
        }
        // Through the menu route the display must expose exactly one action, the chart one, and
        // triggering it opens the window.
        QCOMPARE(target->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(target->actions().size(), 1);
        QAction* chart = target->actions().constFirst();
        QCOMPARE(chart->text(), QStringLiteral("График…"));
        chart->trigger();
    };
    // Before the first open there is no history window at all.
    QVERIFY(!form.OpenHistoryWindow());
    open();
    HistoryWindow* window = form.OpenHistoryWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    QCOMPARE(window->windowTitle(), QStringLiteral("История"));
    // A freshly opened window starts with the one-hour range.
    QCOMPARE(window->ShownRange(), HistoryWindow::Range::Hour);

    // One window: opening again raises the same one.
    window->SetRange(HistoryWindow::Range::Day);
    QTRY_VERIFY(!window->Loading());
    open();
    // A second open must give back the very same window, with the day range it was switched to
    // still shown rather than reset.
    QCOMPARE(form.OpenHistoryWindow(), window);
    QCOMPARE(form.findChildren<HistoryWindow*>().size(), 1);
    QCOMPARE(window->ShownRange(), HistoryWindow::Range::Day);
}

void HistoryWindowTest::closesWithTheMainWindow()
{
    TMainForm form;
    form.MainTimer->stop();
    // A fixed clock, so the ranges the window draws do not depend on when the test runs.
    form.HistoryClock = [] { return kNowMs; };
    HistoryWindow* first = form.ShowHistory();
    first->SetRange(HistoryWindow::Range::Day);
    QTRY_VERIFY(!first->Loading());
    form.close();
    // QTRY waits for the deferred deletion; afterwards the form holds no pointer to the old
    // window.
    QTRY_VERIFY(!form.OpenHistoryWindow()); // deleted, so nothing is kept

    HistoryWindow* second = form.ShowHistory();
    // A new window starts at the one-hour range again: the day range chosen in the deleted window
    // is not carried over.
    QCOMPARE(second->ShownRange(), HistoryWindow::Range::Hour);
}

void HistoryWindowTest::pollCycleFeedsTheHistory()
{
    FormRig rig;
    TMainForm& form = *rig.Form;
    std::int64_t now = kNowMs;
    form.HistoryClock = [&now] { return now; };
    form.FormShow();

    // Even with no sensor each tick appends one sample, marked as having no reading.
    form.MainTimerTimer(); // no sensor yet: a gap
    QCOMPARE(form.Monitor().Session().Size(), std::size_t{1});
    QVERIFY(!form.Monitor().Session().Back().HasReading());

    QVERIFY(rig.PlugAndWaitHeld());
    {
        // The device lock is held from putting the report until after the tick, and released at
        // the closing brace.
        MAutoLock holdWorker(rig.Link()->DeviceLock());
        rig.PutReport(MakeStatusReport(ReportFields{45, 22, 2, 25, 23, 60, 55, true, true, 7}));
        // The clock moves forward before the tick, so the sample's time below proves that the tick
        // reads the clock when it records.
        now += 1000;
        form.MainTimerTimer();
    }
    QCOMPARE(form.Monitor().Session().Size(), std::size_t{2});
    const HistorySample& sample = form.Monitor().Session().Back();
    QCOMPARE(sample.TimeMs, now);
    QVERIFY(sample.HasReading());
    QCOMPARE(sample.Report, (StatusReport(ReportFields{45, 22, 2, 25, 23, 60, 55, true, true, 7})));
    // The sample stores the sensor as an index, and the session turns that back into the rig
    // sensor's path.
    QCOMPARE(QString::fromStdString(form.Monitor().Session().SensorName(sample.Sensor)),
        QString::fromStdString(rig.Sensor->Info().Path));

    QVERIFY(rig.UnplugAndWaitGone());
    now += 1000;
    // After the unplug the next tick records a gap again, giving three samples in all.
    form.MainTimerTimer();
    QCOMPARE(form.Monitor().Session().Size(), std::size_t{3});
    QVERIFY(!form.Monitor().Session().Back().HasReading());
}

void HistoryWindowTest::linesStandWhereTheValuesSay()
{
    ReadingHistory history;
    FillTenMinutes(history);
    HistoryWindow window(history, [] { return kNowMs; });
    window.SetRange(HistoryWindow::Range::TenMinutes);
    QTRY_VERIFY(!window.Loading());
    window.resize(900, 560);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.Loading());
    // A second draw, now that the window is shown and the plot area has its real size, so the
    // mapped positions match the picture.
    window.Redraw(); // with the plot laid out

    // The gap splits each reading line into two series, one before and one after it.
    QCOMPARE(window.TemperatureLines().size(), std::size_t{2}); // broken at the gap
    QCOMPARE(window.HumidityLines().size(), std::size_t{2});
    QLineSeries* temperature = window.TemperatureLines().front();
    QLineSeries* humidity = window.HumidityLines().front();

    const Picture picture(window);
    const QRectF plot = window.Chart()->plotArea();
    // Three times that avoid the gap: one in the first segment and two in the second.
    for (const std::int64_t t : {kNowMs - 9 * kMsPerMinute, kNowMs - 3 * kMsPerMinute, kNowMs - kMsPerMinute}) {
        const QPoint red = picture.At(t, 22, temperature);
        const QPoint green = picture.At(t, 70, humidity);
        // The lines must be more than 10 pixels apart, so the checks for one line never find the
        // other's pixels.
        QVERIFY2(std::abs(red.y() - green.y()) > 10, "lines apart enough to tell");
        QVERIFY2(picture.Hits(red.x(), red.y(), 2, IsRed) > 0, qPrintable(QString::number(t)));
        // Rows y-12 to y-4 above the temperature line must have no red, so the line is not drawn
        // higher than its value.
        QCOMPARE(picture.Hits(red.x(), red.y() - 8, 4, IsRed), 0);
        QVERIFY2(picture.Hits(green.x(), green.y(), 2, IsGreen) > 0, qPrintable(QString::number(t)));
        // The humidity line is checked below itself, away from the temperature line.
        QCOMPARE(picture.Hits(green.x(), green.y() + 8, 4, IsGreen), 0);
    }

    // The LEVEL band under the lines, and only where the output was on.
    const auto isBand = [](QRgb c) {
        return qRed(c) > 240 && qGreen(c) > 215 && qGreen(c) < 250 && qBlue(c) > 150 && qBlue(c) < 220;
    };
    // Value 24 lies just above the 22 °C line, where only the band's fill should show; -3 min is
    // inside the on span and -8 min is outside it.
    const QPoint inBand = picture.At(kNowMs - 3 * kMsPerMinute, 24, temperature);
    const QPoint outOfBand = picture.At(kNowMs - 8 * kMsPerMinute, 24, temperature);
    QVERIFY2(isBand(picture.image.pixel(inBand)), qPrintable(QColor(picture.image.pixel(inBand)).name()));
    QVERIFY(!isBand(picture.image.pixel(outOfBand)));

    // No line across the gap.
    const QPoint inGap = picture.At(kNowMs - 6 * kMsPerMinute - 30'000, 22, temperature);
    QCOMPARE(picture.Hits(inGap.x(), inGap.y(), 3, IsRed), 0);

    // The dashed Ton line at 28 °C: many of its row's pixels, none a little
    // off it.
    const QPoint ton = picture.At(kNowMs - 5 * kMsPerMinute, 28, window.TonLine());
    // Five pixels are kept off each side of the plot, so axis and border pixels do not enter the
    // share.
    const int x0 = static_cast<int>(plot.left()) + 5;
    const int x1 = static_cast<int>(plot.right()) - 5;
    double best = 0;
    // The best of three rows allows for the line landing half a pixel off its mapped row.
    for (int dy = -1; dy <= 1; ++dy)
        best = std::max(best, picture.RowShare(ton.y() + dy, x0, x1, IsTemperatureThreshold));
    // A dashed line covers only part of its row, so more than 30 % is enough; six rows higher the
    // share must be zero.
    QVERIFY2(best > 0.3, qPrintable(QString::number(best)));
    QCOMPARE(picture.RowShare(ton.y() - 6, x0, x1, IsTemperatureThreshold), 0.0);
}

void HistoryWindowTest::thresholdLinesStandAtTheirSettings_data()
{
    QTest::addColumn<Threshold>("which");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("axis");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<Qt::PenStyle>("style");
    // FillTenMinutes' four thresholds are all different, so a line drawing
    // another's setting, or against the other axis, stands elsewhere.
    const QString temperature = QStringLiteral("Температура, °С");
    const QString humidity = QStringLiteral("Влажность, %");
    // Each threshold shares its colour with the other threshold of its quantity, and the pen style
    // tells on from off.
    const QColor tempColour = HistoryWindow::kTemperatureThresholdColour;
    const QColor humColour = HistoryWindow::kHumidityThresholdColour;
    QTest::newRow("Ton") << Threshold::Ton << QStringLiteral("Включение, °С") << 28 << temperature << tempColour
                         << Qt::DashLine;
    QTest::newRow("Toff") << Threshold::Toff << QStringLiteral("Выключение, °С") << 18 << temperature << tempColour
                          << Qt::DotLine;
    QTest::newRow("Hon") << Threshold::Hon << QStringLiteral("Включение, %") << 80 << humidity << humColour
                         << Qt::DashLine;
    QTest::newRow("Hoff") << Threshold::Hoff << QStringLiteral("Выключение, %") << 40 << humidity << humColour
                          << Qt::DotLine;
}

void HistoryWindowTest::thresholdLinesStandAtTheirSettings()
{
    QFETCH(Threshold, which);
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(QString, axis);
    QFETCH(QColor, colour);
    QFETCH(Qt::PenStyle, style);

    ShownWindow shown;
    QVERIFY(shown.laidOut);
    QLineSeries* line = shown.window.ThresholdSeries(which);
    QVERIFY(line);
    QCOMPARE(line->name(), name);
    QCOMPARE(line->pen().color(), colour);
    QCOMPARE(line->pen().style(), style);
    // One run of settings: a level line across the range.
    QCOMPARE(line->count(), 2);
    QCOMPARE(line->at(0), QPointF(static_cast<qreal>(kNowMs - 10 * kMsPerMinute), value));
    QCOMPARE(line->at(1), QPointF(static_cast<qreal>(kNowMs), value));
    QStringList axes;
    // Only value axes are collected, so the time axis is left out and exactly one value axis, the
    // right quantity's, must remain.
    for (QAbstractAxis* attached : line->attachedAxes()) {
        if (qobject_cast<QValueAxis*>(attached))
            axes << attached->titleText();
    }
    QCOMPARE(axes, QStringList{axis});

    // In the picture: many pixels of its colour along its row, none a little
    // off it.
    const Picture picture(shown.window);
    const QRectF plot = shown.window.Chart()->plotArea();
    const QPoint at = picture.At(kNowMs - 5 * kMsPerMinute, value, line);
    const int x0 = static_cast<int>(plot.left()) + 5;
    const int x1 = static_cast<int>(plot.right()) - 5;
    const auto isColour = [&](QRgb c) { return IsNear(c, colour); };
    double best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        best = std::max(best, picture.RowShare(at.y() + dy, x0, x1, isColour));
    // The lower bar of 20 % allows for a dotted pen, which covers less of its row than a dashed
    // one.
    QVERIFY2(best > 0.2, qPrintable(QString::number(best)));
    // Five rows above and five below must be free of the colour, so the line stands at its value
    // and not at another threshold's.
    QCOMPARE(picture.RowShare(at.y() - 5, x0, x1, isColour), 0.0);
    QCOMPARE(picture.RowShare(at.y() + 5, x0, x1, isColour), 0.0);
}

void HistoryWindowTest::rangesAndGaps_data()
{
    QTest::addColumn<HistoryWindow::Range>("range");
    QTest::addColumn<qint64>("spanMs");
    QTest::addColumn<int>("segments");
    QTest::newRow("10 minutes") << HistoryWindow::Range::TenMinutes << qint64{10 * kMsPerMinute} << 2;
    // The readings cover only the last ten minutes, so a longer range still shows the one gap as a
    // break.
    QTest::newRow("1 hour") << HistoryWindow::Range::Hour << qint64{60 * kMsPerMinute} << 2;
    // A day in 800 columns: the minute's gap is narrower than a column
    // (108 s), too narrow to see, so the line goes on.
    QTest::newRow("24 hours") << HistoryWindow::Range::Day << qint64{24 * 60 * kMsPerMinute} << 1;
}

void HistoryWindowTest::rangesAndGaps()
{
    QFETCH(HistoryWindow::Range, range);
    QFETCH(qint64, spanMs);
    QFETCH(int, segments);

    ReadingHistory history;
    FillTenMinutes(history);
    HistoryWindow window(history, [] { return kNowMs; });
    window.SetRange(range);
    QTRY_VERIFY(!window.Loading());
    // Every range ends at the clock's time.
    QCOMPARE(window.ToMs(), kNowMs);
    QCOMPARE(window.ToMs() - window.FromMs(), spanMs);
    QCOMPARE(static_cast<int>(window.TemperatureLines().size()), segments);
    // The threshold line spans the whole range with two points even where the range reaches back
    // before the first reading.
    QCOMPARE(window.TonLine()->count(), 2);
    QCOMPARE(window.TonLine()->at(0).y(), 28.0);
    // The band: from the output's first reading on to its first off.
    QCOMPARE(window.LevelBandSpans().size(), std::size_t{1});
    // The band starts at the first reading with the output on: -239 s, which is kNowMs - 4 min +
    // 1000 ms, and ends at the first reading with it off, -120 s.
    QCOMPARE(window.LevelBandSpans()[0].StartMs, kNowMs - 4 * kMsPerMinute + 1000);
    QCOMPARE(window.LevelBandSpans()[0].EndMs, kNowMs - 2 * kMsPerMinute);
}

void HistoryWindowTest::hoverShowsTimeAndBothValues()
{
    ReadingHistory history;
    FillTenMinutes(history);
    HistoryWindow window(history, [] { return kNowMs; });
    window.SetRange(HistoryWindow::Range::TenMinutes);
    QTRY_VERIFY(!window.Loading());
    window.resize(900, 560);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.Loading());
    window.Redraw();
    // Waits once more in case the draw started another load, so hover reads the settled data.
    QTRY_VERIFY(!window.Loading());

    const std::int64_t t = kNowMs - 3 * kMsPerMinute;
    // Formatted in local time, the same way the hover text is expected to show it.
    const QString time = QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("dd.MM HH:mm:ss"));
    // Three spaces separate the time and each value.
    QCOMPARE(window.HoverText(t), time + QStringLiteral("   22 °С   70 %"));
    // A time inside the gap gives the no-data text instead of values.
    QVERIFY(window.HoverText(kNowMs - 6 * kMsPerMinute - 30'000).endsWith(QStringLiteral("нет данных")));

    Picture picture(window);
    const QPoint where = picture.At(t, 22, window.TemperatureLines().front());
    // A synthetic move sent straight to the viewport at the temperature line's point; sendEvent
    // delivers it at once, so the label is checked without waiting.
    QMouseEvent move(QEvent::MouseMove, where, window.ChartView()->viewport()->mapToGlobal(where), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.ChartView()->viewport(), &move);
    QVERIFY2(
        window.HoverLabel()->text().contains(QStringLiteral("22 °С   70 %")), qPrintable(window.HoverLabel()->text()));
}

void HistoryWindowTest::savesTheShownRange()
{
    ReadingHistory history;
    FillTenMinutes(history);
    HistoryWindow window(history, [] { return kNowMs; });
    window.SetRange(HistoryWindow::Range::TenMinutes);
    QTRY_VERIFY(!window.Loading());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QString csvPath = dir.filePath(QStringLiteral("h.csv"));
    // Writes only the shown range, the last ten minutes.
    QVERIFY(window.SaveCsv(csvPath));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines.first(), QByteArray(kHistoryCsvHeader));
    // 601 samples minus the 59 in the gap leave 542 readings, since gaps are not written; with the
    // header and the empty piece after the last newline the split gives 544.
    QCOMPARE(lines.size(), 1 + 601 - 59 + 1); // header, readings, the empty end
    // The first row is the reading at the range start: sensor, readings, output flags, the four
    // thresholds, then the last field.
    QCOMPARE(lines[1], QByteArray("2026-01-01T11:50:00.000Z,sim:sensor0,22,70,0,0,0,28,18,80,40,0"));

    const QString pngPath = dir.filePath(QStringLiteral("h.png"));
    QVERIFY(window.SavePng(pngPath));
    QImage png(pngPath);
    // The chart with its legend under it.
    const QSize shown(window.ChartView()->width(), window.Legend()->geometry().bottom() + 1);
    // Scaled by the device pixel ratio, so on a high-density screen the file has that many more
    // pixels each way.
    QCOMPARE(png.size(), shown * window.ChartView()->devicePixelRatio());

    QString error;
    // A folder that does not exist makes the save fail and fill in the error text.
    QVERIFY(!window.SaveCsv(dir.filePath(QStringLiteral("missing/h.csv")), &error));
    QVERIFY(!error.isEmpty());
}

void HistoryWindowTest::saveDialogAsksAboutTheNameItWrites_data()
{
    using Type = HistorySaveDialog::FileType;
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("asksAbout"); // empty: no question
    QTest::addColumn<bool>("replace"); // the answer to the question
    QTest::addColumn<QString>("written"); // empty: the dialog stays open
    QTest::addColumn<Type>("type");
    const QString csv = HistorySaveDialog::kCsvFilter;
    const QString png = HistorySaveDialog::kPngFilter;
    // With no extension typed, the filter's extension is added, and the overwrite question names
    // the file with that extension.
    QTest::newRow("no extension, CSV, that .csv exists, kept") << csv << "h"
                                                               << "h.csv"
                                                               << "h.csv" << false << "" << Type::Csv;
    QTest::newRow("no extension, PNG, that .png exists, replaced") << png << "h"
                                                                   << "h.png"
                                                                   << "h.png" << true << "h.png" << Type::Png;
    // Only the bare name exists, not h.csv, so nothing is asked and h.csv is chosen.
    QTest::newRow("no extension, only the bare name exists") << csv << "h"
                                                             << "h"
                                                             << "" << false << "h.csv" << Type::Csv;
    QTest::newRow("no extension, PNG, only the .csv exists") << png << "h"
                                                             << "h.csv"
                                                             << "" << false << "h.png" << Type::Png;
    // A typed .png wins over the CSV filter: the question names h.png and the chosen type is PNG.
    QTest::newRow(".png typed with the CSV filter") << csv << "h.png"
                                                    << "h.png"
                                                    << "h.png" << true << "h.png" << Type::Png;
    // An unknown extension is kept as typed, and the type follows the filter.
    QTest::newRow("another extension is kept") << csv << "h.txt"
                                               << "h"
                                               << "" << false << "h.txt" << Type::Csv;
}

void HistoryWindowTest::saveDialogAsksAboutTheNameItWrites()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(QString, asksAbout);
    QFETCH(bool, replace);
    QFETCH(QString, written);
    QFETCH(HistorySaveDialog::FileType, type);

#ifdef _WIN32
    if (typed == QStringLiteral("h.txt") && existing == QStringLiteral("h"))
        QSKIP("Qt's own file dialog on Windows (seen under Wine) asks about the file without the typed suffix");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file with the existing name is made with known contents, checked at the end.
    QFile file(dir.filePath(existing));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("the user's own\n");
    file.close();

    HistorySaveDialog dialog(nullptr, QStringLiteral("history-20260101-1200"));
    // A save dialog that leaves overwrite confirmation on.
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(dialog.selectedNameFilter(), HistorySaveDialog::kCsvFilter);
    // open() returns at once, so the test can go on to fill the dialog while it is shown.
    dialog.open();
    Choose(dialog, dir.path(), filter, typed);
    // Choose's failed checks return only from Choose, so the test stops here itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(dialog.selectedNameFilter(), filter);
    QPushButton* save = SaveButton(dialog);
    QVERIFY(save && save->isEnabled());

    // The question comes as a modal box while the click is handled.
    QString question;
    QTimer answer;
    // The message box runs its own modal loop inside click(), so a timer polling every 10 ms is
    // what finds it and answers.
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            question = box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        }
    });
    answer.start();
    save->click();
    answer.stop();

    if (asksAbout.isEmpty())
        QVERIFY2(question.isEmpty(), qPrintable(question));
    else
        QVERIFY2(question.contains(asksAbout + QLatin1Char(' ')), qPrintable(question));
    // The dialog is accepted only when a name ends up chosen; answering no keeps it open.
    QCOMPARE(dialog.result() == QDialog::Accepted, !written.isEmpty());
    if (!written.isEmpty()) {
        QCOMPARE(dialog.ChosenPath(), dir.filePath(written));
        QCOMPARE(dialog.ChosenType(), type);
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The dialog only chooses a path; even after replace was answered yes, the file's contents are
    // still untouched.
    QCOMPARE(file.readAll(), QByteArray("the user's own\n"));
}

void HistoryWindowTest::saveWritesTheChosenTypeToTheChosenName()
{
    ShownWindow shown;
    QVERIFY(shown.laidOut);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // The dialog runs modal inside SaveClick(): a timer plays the user.
    bool chose = false;
    QString message;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text();
            // Any message box, such as an error or an overwrite question, is recorded and
            // dismissed, and the test then requires that none appeared.
            box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !chose) {
            chose = true;
            Choose(*dialog, dir.path(), HistorySaveDialog::kPngFilter, QStringLiteral("h"));
            if (QPushButton* save = SaveButton(*dialog))
                save->click();
        }
    });
    user.start();
    // Returns only after the modal dialog and the save have both finished.
    shown.window.SaveClick();
    user.stop();

    QVERIFY(chose);
    QVERIFY2(message.isEmpty(), qPrintable(message));
    // Typing h with the PNG filter writes h.png and nothing else into the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("h.png")});
    // The file must load as an image, not merely exist.
    QVERIFY(!QImage(dir.filePath(QStringLiteral("h.png"))).isNull());
}

SOTRA_WINDOW_TEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
#include "time_units.h"
