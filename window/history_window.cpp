#include "history_window.h"

#include <algorithm>
#include <cmath>

#include <QAreaSeries>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include "history_csv.h"
#include "reading_history.h"

const QColor HistoryWindow::kTemperatureColour(220, 0, 0);
const QColor HistoryWindow::kHumidityColour(0, 160, 0);
const QColor HistoryWindow::kTemperatureThresholdColour(140, 0, 70);
const QColor HistoryWindow::kHumidityThresholdColour(0, 90, 110);

namespace {
const QColor kLevelBandColour(255, 190, 0, 70);
constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 480;
// Columns to decimate for before the chart has laid out its plot.
constexpr int kFallbackColumns = 800;

QString TimeText(std::int64_t timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("dd.MM HH:mm:ss"));
}

// A whole-number axis range around low..high with a margin, in steps of
// `step`, inside limitLow..limitHigh.
void FitAxis(QValueAxis* axis, double low, double high, double limitLow, double limitHigh)
{
    constexpr double kStep = 5;
    low = std::max(limitLow, std::floor((low - 1) / kStep) * kStep);
    high = std::min(limitHigh, std::ceil((high + 1) / kStep) * kStep);
    if (high - low < 2 * kStep)
        high = std::min(limitHigh, low + 2 * kStep);
    if (axis->min() != low || axis->max() != high)
        axis->setRange(low, high);
    const double interval = (high - low) > 40 ? 10 : kStep;
    if (axis->tickInterval() != interval)
        axis->setTickInterval(interval);
}
} // namespace

// One quantity's line: a series per unbroken stretch, kept between redraws
// so a redraw only replaces points.
struct HistoryWindow::Lines {
    QColor Colour;
    QValueAxis* Axis = nullptr;
    QString Name;
    std::vector<QLineSeries*> Series;
    std::size_t Used = 0;
};

// Paints the LEVEL bands over the plot's background, under its grid.
class HistoryWindow::BandsItem final : public QGraphicsItem {
public:
    // Above the plot area's background (0), below the grid and the series.
    static constexpr qreal kZ = 0.5;

    explicit BandsItem(const HistoryWindow& window) : QGraphicsItem(window.chart_), window_(window) { setZValue(kZ); }

    void PlotAreaChanged()
    {
        prepareGeometryChange();
        update();
    }

    QRectF boundingRect() const override { return window_.chart_->plotArea(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF plot = window_.chart_->plotArea();
        const double span = static_cast<double>(window_.toMs_ - window_.fromMs_);
        if (span <= 0)
            return;
        const auto x = [&](std::int64_t ms) {
            return plot.left() + static_cast<double>(ms - window_.fromMs_) / span * plot.width();
        };
        for (const HistorySpan& band : window_.bandSpans_) {
            const QRectF rect(QPointF(x(band.StartMs), plot.top()), QPointF(x(band.EndMs), plot.bottom()));
            painter->fillRect(rect.intersected(plot), kLevelBandColour);
        }
    }

private:
    const HistoryWindow& window_;
};

std::int64_t HistoryWindow::RangeMs(Range range) noexcept
{
    switch (range) {
    case Range::TenMinutes: return 10LL * 60 * 1000;
    case Range::Hour: return 60LL * 60 * 1000;
    case Range::Day: return 24LL * 60 * 60 * 1000;
    }
    return 60LL * 60 * 1000;
}

HistoryWindow::HistoryWindow(const ReadingHistory& history, Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), clock_(std::move(clock))
{
    setWindowTitle(QStringLiteral("История"));
    resize(kDefaultWidth, kDefaultHeight);

    auto* bar = new QHBoxLayout;
    rangeButtons_ = new QButtonGroup(this);
    const std::pair<Range, QString> ranges[] = {{Range::TenMinutes, QStringLiteral("10 мин")},
        {Range::Hour, QStringLiteral("1 ч")}, {Range::Day, QStringLiteral("24 ч")}};
    for (const auto& [range, text] : ranges) {
        auto* button = new QPushButton(text, this);
        button->setCheckable(true);
        button->setChecked(range == range_);
        rangeButtons_->addButton(button, static_cast<int>(range));
        bar->addWidget(button);
    }
    connect(rangeButtons_, &QButtonGroup::idClicked, this, [this](int id) { SetRange(static_cast<Range>(id)); });
    hoverLabel_ = new QLabel(this);
    bar->addSpacing(12);
    bar->addWidget(hoverLabel_, 1);
    saveButton_ = new QPushButton(QStringLiteral("Сохранить…"), this);
    connect(saveButton_, &QPushButton::clicked, this, &HistoryWindow::SaveClick);
    bar->addWidget(saveButton_);

    BuildChart();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);

    redrawTimer_ = new QTimer(this);
    redrawTimer_->setInterval(kRedrawMs);
    connect(redrawTimer_, &QTimer::timeout, this, &HistoryWindow::Redraw);
    Redraw();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::BuildChart()
{
    chart_ = new QChart;
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMouseTracking(true);
    view_->viewport()->setMouseTracking(true);
    view_->viewport()->installEventFilter(this);

    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setTickCount(7);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);

    const auto valueAxis = [this](const QString& title, const QColor& colour, Qt::Alignment side) {
        auto* axis = new QValueAxis;
        axis->setTitleText(title);
        axis->setTitleBrush(colour);
        axis->setLabelsColor(colour);
        axis->setLabelFormat(QStringLiteral("%d"));
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        chart_->addAxis(axis, side);
        return axis;
    };
    tempAxis_ = valueAxis(QStringLiteral("Температура, °С"), kTemperatureColour, Qt::AlignLeft);
    humAxis_ = valueAxis(QStringLiteral("Влажность, %"), kHumidityColour, Qt::AlignRight);
    // The bands span the plot's height whatever the readings' axes show.
    bandAxis_ = new QValueAxis;
    bandAxis_->setRange(0, 1);
    bandAxis_->setVisible(false);
    chart_->addAxis(bandAxis_, Qt::AlignLeft);

    // The bands are painted by an item of their own under the grid; Qt
    // Charts' area series takes some 30 ms to paint a day's worth of them.
    // This empty one gives them their legend entry.
    bandLegend_ = new QAreaSeries(new QLineSeries(chart_));
    bandLegend_->setName(QStringLiteral("Выход LEVEL"));
    bandLegend_->setColor(kLevelBandColour);
    bandLegend_->setPen(Qt::NoPen);
    chart_->addSeries(bandLegend_);
    bandLegend_->attachAxis(timeAxis_);
    bandLegend_->attachAxis(bandAxis_);
    bandsItem_ = new BandsItem(*this);
    connect(chart_, &QChart::plotAreaChanged, this, [this] { bandsItem_->PlotAreaChanged(); });

    temperature_ = std::make_unique<Lines>(Lines{kTemperatureColour, tempAxis_, QStringLiteral("Температура"), {}, 0});
    humidity_ = std::make_unique<Lines>(Lines{kHumidityColour, humAxis_, QStringLiteral("Влажность"), {}, 0});
    // The first series of each line carries its legend entry.
    DrawLines(*temperature_, {{}});
    DrawLines(*humidity_, {{}});

    const std::pair<QString, QColor> thresholds[4] = {{QStringLiteral("Включение, °С"), kTemperatureThresholdColour},
        {QStringLiteral("Выключение, °С"), kTemperatureThresholdColour},
        {QStringLiteral("Включение, %"), kHumidityThresholdColour},
        {QStringLiteral("Выключение, %"), kHumidityThresholdColour}};
    for (int i = 0; i < 4; ++i) {
        auto* series = new QLineSeries;
        series->setName(thresholds[i].first);
        QPen pen(thresholds[i].second, 1.5, i % 2 == 0 ? Qt::DashLine : Qt::DotLine);
        series->setPen(pen);
        chart_->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(i < 2 ? tempAxis_ : humAxis_);
        thresholds_[i] = series;
    }
}

void HistoryWindow::DrawLines(Lines& lines, const std::vector<std::vector<QPointF>>& segments)
{
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i == lines.Series.size()) {
            auto* series = new QLineSeries;
            series->setName(lines.Name);
            series->setPen(QPen(lines.Colour, 2));
            series->setPointsVisible(false);
            chart_->addSeries(series);
            series->attachAxis(timeAxis_);
            series->attachAxis(lines.Axis);
            if (i > 0) {
                for (QLegendMarker* marker : chart_->legend()->markers(series))
                    marker->setVisible(false);
            }
            lines.Series.push_back(series);
        }
        QLineSeries* series = lines.Series[i];
        // A lone reading between gaps would draw nothing as a line.
        series->setPointsVisible(segments[i].size() == 1);
        series->replace(QList<QPointF>(segments[i].begin(), segments[i].end()));
    }
    for (std::size_t i = segments.size(); i < lines.Used; ++i)
        lines.Series[i]->clear();
    lines.Used = segments.size();
}

std::vector<QLineSeries*> HistoryWindow::TemperatureLines() const
{
    return {temperature_->Series.begin(), temperature_->Series.begin() + static_cast<long>(temperature_->Used)};
}

std::vector<QLineSeries*> HistoryWindow::HumidityLines() const
{
    return {humidity_->Series.begin(), humidity_->Series.begin() + static_cast<long>(humidity_->Used)};
}

void HistoryWindow::SetRange(Range range)
{
    if (QAbstractButton* button = rangeButtons_->button(static_cast<int>(range)))
        button->setChecked(true);
    if (range_ == range)
        return;
    range_ = range;
    Redraw();
}

void HistoryWindow::Redraw()
{
    toMs_ = clock_();
    fromMs_ = toMs_ - RangeMs(range_);
    timeAxis_->setFormat(range_ == Range::TenMinutes ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(fromMs_), QDateTime::fromMSecsSinceEpoch(toMs_));

    const int plotWidth = static_cast<int>(chart_->plotArea().width());
    const int columns = plotWidth > 0 ? plotWidth : kFallbackColumns;

    double tempLow = 1e9, tempHigh = -1e9, humLow = 1e9, humHigh = -1e9;
    const auto draw = [&](Lines& lines, HistoryChannel channel, double& low, double& high) {
        std::vector<std::vector<QPointF>> segments;
        for (const HistorySegment& segment : history_.Decimate(fromMs_, toMs_, columns, channel)) {
            segments.emplace_back();
            segments.back().reserve(segment.size());
            for (const HistoryPoint& point : segment) {
                segments.back().emplace_back(static_cast<qreal>(point.TimeMs), point.Value);
                low = std::min<double>(low, point.Value);
                high = std::max<double>(high, point.Value);
            }
        }
        if (segments.empty())
            segments.emplace_back(); // keeps the legend's series
        DrawLines(lines, segments);
    };
    draw(*temperature_, HistoryChannel::Temperature, tempLow, tempHigh);
    draw(*humidity_, HistoryChannel::Humidity, humLow, humHigh);

    const std::vector<SettingsRun> runs = history_.SettingsRuns(fromMs_, toMs_);
    for (int i = 0; i < 4; ++i) {
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(runs.size() * 2));
        for (const SettingsRun& run : runs) {
            const int value = i == 0 ? run.Kept.Ton : i == 1 ? run.Kept.Toff : i == 2 ? run.Kept.Hon : run.Kept.Hoff;
            points.append(QPointF(static_cast<qreal>(run.Span.StartMs), value));
            points.append(QPointF(static_cast<qreal>(run.Span.EndMs), value));
            double& low = i < 2 ? tempLow : humLow;
            double& high = i < 2 ? tempHigh : humHigh;
            low = std::min<double>(low, value);
            high = std::max<double>(high, value);
        }
        thresholds_[i]->replace(points);
    }
    DrawLevelBands(columns);

    if (tempLow > tempHigh) {
        tempLow = 15;
        tempHigh = 30;
    }
    if (humLow > humHigh) {
        humLow = 30;
        humHigh = 70;
    }
    FitValueAxes(tempLow, tempHigh, humLow, humHigh);
}

void HistoryWindow::DrawLevelBands(int columns)
{
    const std::int64_t columnMs = (toMs_ - fromMs_) / columns + 1;
    // A hairline between two bands says less than it clutters.
    bandSpans_ = history_.LevelBands(fromMs_, toMs_, 2 * columnMs);
    // At least a column wide, so a single reading with the output on still
    // shows.
    for (HistorySpan& band : bandSpans_)
        band.EndMs = std::max(band.EndMs, band.StartMs + columnMs);
    bandsItem_->update();
}

void HistoryWindow::FitValueAxes(double tempLow, double tempHigh, double humLow, double humHigh)
{
    FitAxis(tempAxis_, tempLow, tempHigh, -10, 60);
    FitAxis(humAxis_, humLow, humHigh, 0, 100);
}

QString HistoryWindow::HoverText(std::int64_t timeMs) const
{
    const HistorySample* sample = history_.ReadingNear(timeMs);
    if (!sample)
        return TimeText(timeMs) + QStringLiteral("   нет данных");
    return TimeText(sample->TimeMs) +
        QStringLiteral("   %1 °С   %2 %").arg(sample->Report.Temp).arg(sample->Report.Hum);
}

void HistoryWindow::ShowHover(QPoint viewPosition)
{
    const QPointF at = chart_->mapFromScene(view_->mapToScene(viewPosition));
    const QRectF plot = chart_->plotArea();
    if (!plot.contains(at) || plot.width() <= 0) {
        hoverLabel_->clear();
        QToolTip::hideText();
        return;
    }
    const double share = (at.x() - plot.left()) / plot.width();
    const auto timeMs = fromMs_ + static_cast<std::int64_t>(std::llround(share * static_cast<double>(toMs_ - fromMs_)));
    const QString text = HoverText(timeMs);
    hoverLabel_->setText(text);
    QToolTip::showText(view_->viewport()->mapToGlobal(viewPosition), text, view_);
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (view_ && watched == view_->viewport()) {
        if (event->type() == QEvent::MouseMove)
            ShowHover(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            hoverLabel_->clear();
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Redraw();
    redrawTimer_->start();
}

void HistoryWindow::hideEvent(QHideEvent* event)
{
    redrawTimer_->stop();
    QWidget::hideEvent(event);
}

namespace {
bool Commit(QSaveFile& file, QString* error)
{
    if (file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
} // namespace

bool HistoryWindow::SaveCsv(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const std::string csv = HistoryCsv(history_, fromMs_, toMs_);
    file.write(csv.data(), static_cast<qint64>(csv.size()));
    return Commit(file, error);
}

bool HistoryWindow::SavePng(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!view_->grab().save(&file, "PNG")) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("PNG");
        return false;
    }
    return Commit(file, error);
}

void HistoryWindow::SaveClick()
{
    const QString csvFilter = QStringLiteral("Таблица CSV (*.csv)");
    const QString pngFilter = QStringLiteral("Рисунок PNG (*.png)");
    QString filter = csvFilter;
    const QString suggested =
        QStringLiteral("history-") + QDateTime::fromMSecsSinceEpoch(toMs_).toString(QStringLiteral("yyyyMMdd-HHmm"));
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранить"), suggested, csvFilter + QStringLiteral(";;") + pngFilter, &filter);
    if (path.isEmpty())
        return;
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("png")) {
        suffix = filter == pngFilter ? QStringLiteral("png") : QStringLiteral("csv");
        path += QLatin1Char('.') + suffix;
    }
    QString error;
    const bool saved = suffix == QLatin1String("png") ? SavePng(path, &error) : SaveCsv(path, &error);
    if (!saved)
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Не удалось сохранить %1: %2").arg(path, error));
}
