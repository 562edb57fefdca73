// What the history window costs while it stays open: it draws a range again
// only once something drawn may have moved, and paints the LEVEL output's
// bands and the lowest-to-highest bands as pictures made once, not a fill
// per column at every paint.

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "history_area_painter.h"
#include "history_band_painter.h"
#include "history_store.h"
#include "history_window.h"
#include "reading_history.h"
#include "test_application.h"

namespace {
// 2026-01-01 12:00:00 UTC and some, the end of every drawn range here.
constexpr std::int64_t kNowMs = 1'767'268'800'000 + 37'123;

// Counts what a painter fills: rectangles, paths, polygons and pictures, one
// per call.
class FillCounter final : public QPaintEngine {
public:
    FillCounter() : QPaintEngine(QPaintEngine::AllFeatures) { }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override { }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawRects(const QRectF*, int) override { ++Fills; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { ++Fills; }
    void drawPath(const QPainterPath&) override { ++Fills; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++Fills; }
    Type type() const override { return QPaintEngine::User; }
    int Fills = 0;
};

class CountingDevice final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &counter_; }
    int Fills() const { return counter_.Fills; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 900;
        case PdmHeight: return 500;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 96;
        }
    }

private:
    mutable FillCounter counter_;
};
} // namespace

class HistoryDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void tickDrawsOnceSomethingShownMoves_data();
    void tickDrawsOnceSomethingShownMoves();
    void bandsPaintAFillPerStrength();
    void areasArePaintedOnceAsTheirBand();
    void aRangesRowsAreReadOffTheUiThread();

private:
    QTemporaryDir folder_;
};

void HistoryDrawingTest::tickDrawsOnceSomethingShownMoves_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<qint64>("laterMs");
    QTest::addColumn<bool>("alarmToldOf");
    QTest::addColumn<bool>("drawn");
    using R = HistoryWindow::Range;
    // A plot's column is a second or less over 10 minutes, some seconds over
    // an hour, minutes over a day and a week; kept minutes change once a minute.
    QTest::newRow("10 min, a second on") << int(R::TenMinutes) << qint64{kMsPerSecond} << false << true;
    QTest::newRow("1 h, two seconds on") << int(R::Hour) << qint64{2 * kMsPerSecond} << false << false;
    QTest::newRow("1 h, a minute on") << int(R::Hour) << qint64{kMsPerMinute} << false << true;
    QTest::newRow("24 h, a minute on") << int(R::Day) << qint64{kMsPerMinute} << false << false;
    QTest::newRow("24 h, five minutes on") << int(R::Day) << qint64{5 * kMsPerMinute} << false << true;
    QTest::newRow("7 d, a minute on") << int(R::Week) << qint64{kMsPerMinute} << false << false;
    QTest::newRow("7 d, half an hour on") << int(R::Week) << qint64{30 * kMsPerMinute} << false << true;
    QTest::newRow("1 y, an hour on") << int(R::Year) << qint64{kMsPerHour} << false << false;
    QTest::newRow("1 y, a day on") << int(R::Year) << qint64{24 * kMsPerHour} << false << true;
    // The clock set back: drawn at once, not after as long again.
    QTest::newRow("7 d, the clock back") << int(R::Week) << qint64{-5 * kMsPerSecond} << false << true;
    // An alarm reaches the file with the store's next batch, seconds on.
    QTest::newRow("7 d, an alarm, five seconds on") << int(R::Week) << qint64{5 * kMsPerSecond} << true << true;
    QTest::newRow("7 d, an alarm, two seconds on") << int(R::Week) << qint64{2 * kMsPerSecond} << true << false;
}

void HistoryDrawingTest::tickDrawsOnceSomethingShownMoves()
{
    QFETCH(int, range);
    QFETCH(qint64, laterMs);
    QFETCH(bool, alarmToldOf);
    QFETCH(bool, drawn);
    HistoryStoreOptions options;
    options.Path = folder_.filePath(QStringLiteral("tick-%1.sqlite3").arg(QTest::currentDataTag())).toStdString();
    options.BatchMs = 24 * kMsPerHour;
    const std::unique_ptr<HistoryStore> store = HistoryStore::Open(options, [] { return kNowMs; });
    ReadingHistory session;
    StatusReport report;
    report.Temp = 23;
    report.Hum = 47;
    report.Ton = 26;
    report.Toff = 21;
    report.Hon = 71;
    report.Hoff = 38;
    for (std::int64_t t = kNowMs - 10 * kMsPerMinute; t <= kNowMs; t += kMsPerSecond)
        session.Append(t, report, "usb-3-2");
    std::int64_t now = kNowMs;
    HistoryWindow window(session, store.get(), [&now] { return now; });
    window.SetRange(static_cast<HistoryWindow::Range>(range));
    if (alarmToldOf)
        window.AlarmsChanged();
    const int before = window.Draws();

    // Each second of the timer up to then.
    const std::int64_t step = laterMs < 0 ? laterMs : kMsPerSecond;
    for (std::int64_t passed = step; laterMs < 0 ? passed >= laterMs : passed <= laterMs; passed += step) {
        now = kNowMs + passed;
        window.Tick();
        if (window.Draws() != before)
            break;
    }
    QCOMPARE(window.Draws() != before, drawn);
}

void HistoryDrawingTest::bandsPaintAFillPerStrength()
{
    // A month's 720 hourly columns, the output on for a quarter, half or
    // the whole of each by turns.
    QChart chart;
    chart.setPlotArea(QRectF(40, 20, 720, 400));
    auto* bands = new HistoryBandPainter(&chart);
    const std::int64_t fromMs = kNowMs - 720 * kMsPerHour;
    std::vector<HistorySpan> spans;
    std::vector<double> shares;
    for (int column = 0; column < 720; ++column) {
        spans.push_back({fromMs + column * kMsPerHour, fromMs + (column + 1) * kMsPerHour});
        shares.push_back(column % 3 == 0 ? 0.25 : column % 3 == 1 ? 0.5 : 1.0);
    }
    bands->Show(fromMs, kNowMs, spans, shares);

    CountingDevice device;
    {
        QPainter painter(&device);
        bands->paint(&painter, nullptr, nullptr);
    }
    QVERIFY2(device.Fills() <= 3, qPrintable(QString::number(device.Fills())));

    // Each column still as strong as its share.
    QImage image(900, 500, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        bands->paint(&painter, nullptr, nullptr);
    }
    const auto at = [&image](int column) { return qGray(image.pixel(40 + column + 0, 200)); };
    QVERIFY(at(0) > at(1));
    QVERIFY(at(1) > at(2));
    QCOMPARE(at(3), at(0));
    QVERIFY(at(2) < 255);
}

void HistoryDrawingTest::areasArePaintedOnceAsTheirBand()
{
    // A band from 10 to 30 over 0..100, under a straight slope down to 20
    // at its right end, as the window's lowest-to-highest bands are.
    auto* chart = new QChart;
    QChartView view(chart);
    view.resize(520, 320);
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    x->setRange(0, 100);
    y->setRange(0, 50);
    for (QValueAxis* axis : {x, y})
        axis->setGridLineVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    auto* high = new QLineSeries(chart);
    auto* low = new QLineSeries(chart);
    for (int at = 0; at <= 100; at += 5) {
        high->append(at, at <= 50 ? 30 : 30 - (at - 50) / 5.0);
        low->append(at, 10);
    }
    auto* area = new QAreaSeries(high, low);
    const QColor colour(200, 40, 20, 60);
    area->setColor(colour);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);
    area->attachAxis(x);
    area->attachAxis(y);
    chart->legend()->hide();
    auto* painter = new HistoryAreaPainter(chart);
    painter->Watch(area);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.grab().toImage();
    const auto at = [&](double valueX, double valueY) {
        const QPoint place = view.mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(valueX, valueY), area)));
        return QColor(image.pixel(place));
    };
    // Once over white inside, as strong as its colour, not twice (Qt's own
    // fill under it); nothing above or below it.
    const double alpha = colour.alphaF();
    const QColor inside = at(25, 21.7);
    QVERIFY2(std::abs(inside.red() - (255 * (1 - alpha) + colour.red() * alpha)) <= 3, qPrintable(inside.name()));
    QVERIFY2(std::abs(inside.green() - (255 * (1 - alpha) + colour.green() * alpha)) <= 3, qPrintable(inside.name()));
    QCOMPARE(at(25, 37.3), QColor(Qt::white));
    QCOMPARE(at(25, 4.3), QColor(Qt::white));
    // The slope: under it at its middle, over it nothing.
    QVERIFY(at(75, 23.1).green() < 240);
    QCOMPARE(at(75, 27.9), QColor(Qt::white));
}

void HistoryDrawingTest::aRangesRowsAreReadOffTheUiThread()
{
    // Two days kept, a reading a minute, 24 °C with a 21–27 spread in each
    // ten minutes.
    HistoryStoreOptions options;
    options.Path = folder_.filePath(QStringLiteral("first-draw.sqlite3")).toStdString();
    options.BatchMs = 24 * kMsPerHour;
    const std::unique_ptr<HistoryStore> store = HistoryStore::Open(options, [] { return kNowMs; });
    StatusReport report;
    report.Hum = 52;
    report.Ton = 29;
    report.Toff = 22;
    report.Hon = 77;
    report.Hoff = 43;
    for (std::int64_t t = kNowMs - 48 * kMsPerHour; t <= kNowMs; t += kMsPerMinute) {
        report.Temp = static_cast<std::uint8_t>(21 + (t / kMsPerMinute) % 7);
        store->Append("usb-3-2", t, report);
    }
    store->Flush();
    ReadingHistory session;
    HistoryWindow window(session, store.get(), [] { return kNowMs; });
    QTRY_VERIFY(!window.Loading());
    const std::int64_t hourFromMs = window.FromMs();

    // Asked for, not yet drawn: the hour stays on the chart meanwhile, and
    // the window's loop turns.
    window.SetRange(HistoryWindow::Range::Month);
    QVERIFY(window.Loading());
    QCOMPARE(window.FromMs(), hourFromMs);
    QVERIFY(window.TemperatureBands().empty());
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ToMs() - window.FromMs(), HistoryWindow::RangeMs(HistoryWindow::Range::Month));
    QCOMPARE(window.TemperatureBands().size(), std::size_t{1});

    // A range asked for and left before its rows came: only the last one's
    // are drawn.
    window.SetRange(HistoryWindow::Range::Year);
    window.SetRange(HistoryWindow::Range::Week);
    QTRY_VERIFY(!window.Loading());
    QCOMPARE(window.ToMs() - window.FromMs(), HistoryWindow::RangeMs(HistoryWindow::Range::Week));
    QCOMPARE(window.ShownRange(), HistoryWindow::Range::Week);
}

SOTRA_WINDOW_TEST_MAIN(HistoryDrawingTest)
#include "history_drawing_test.moc"
#include "time_units.h"
