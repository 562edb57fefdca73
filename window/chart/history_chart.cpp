/*
 * Builds a Qt Charts view with a time axis, temperature and humidity value axes and a hidden 0..1
 * axis, then redraws it from one of two sources. Draw() decimates the source's raw readings, while
 * DrawMinutes() folds kept minutes into stretches drawn as mean lines over min–max bands. Series
 * are made on demand and reused between draws; each draw replaces their points, empties leftover
 * series and records how many are in use. Each draw then sets the threshold lines, which widen the
 * value ranges, then the LEVEL bands through HistoryBandPainter, then fits the axes, and last
 * tells HistoryAreaPainter to rebuild its picture.
 */
#include "history_chart.h"

#include <algorithm>
#include <cmath>

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include "history_area_painter.h"
#include "history_band_painter.h"
#include "history_colours.h"
#include "history_legend.h"

namespace {
// Columns to decimate for before the chart has laid out its plot.
constexpr int kFallbackColumns = 800;

// A whole-number axis range around low..high with a margin, in steps of 5,
// inside limitLow..limitHigh.
void FitAxis(QValueAxis* axis, double low, double high, double limitLow, double limitHigh)
{
    // The range snaps to multiples of 5 at least one unit beyond the data, then keeps at least two
    // steps. For example, 21.3..24.8 gives 20..30, and 21..22 gives 20..25, which is widened to
    // 20..30. The limits clip both ends, so near a limit the range can be narrower.
    constexpr double kStep = 5;
    low = std::max(limitLow, std::floor((low - 1) / kStep) * kStep);
    high = std::min(limitHigh, std::ceil((high + 1) / kStep) * kStep);
    if (high - low < 2 * kStep)
        high = std::min(limitHigh, low + 2 * kStep);
    if (axis->min() != low || axis->max() != high)
        axis->setRange(low, high);
    // Ticks fall every 10 on a range wider than 40, otherwise every 5. With the anchor at 0 set in
    // the constructor, they land on multiples of that interval.
    const double interval = (high - low) > 40 ? 10 : kStep;
    if (axis->tickInterval() != interval)
        axis->setTickInterval(interval);
}
} // namespace

HistoryChart::HistoryChart(const HistorySource& source, QWidget* parent) : source_(source)
{
    chart_ = new QChart;
    chart_->setAnimationOptions(QChart::NoAnimation);
    // The legend is a widget under the view (HistoryLegend): the chart's own
    // would cut the entries' names on a narrow window.
    view_ = new QChartView(chart_, parent);
    view_->setRenderHint(QPainter::Antialiasing);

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
    tempAxis_ = valueAxis(QStringLiteral("Температура, °С"), kHistoryTemperatureColour, Qt::AlignLeft);
    humAxis_ = valueAxis(QStringLiteral("Влажность, %"), kHistoryHumidityColour, Qt::AlignRight);
    // The bands span the plot's height whatever the readings' axes show.
    bandAxis_ = new QValueAxis;
    bandAxis_->setRange(0, 1);
    bandAxis_->setVisible(false);
    chart_->addAxis(bandAxis_, Qt::AlignLeft);

    // The bands are painted by an item of their own; this empty series only
    // gives them their legend entry.
    bandLegend_ = new QAreaSeries(new QLineSeries(chart_));
    bandLegend_->setName(QStringLiteral("Выход LEVEL"));
    bandLegend_->setColor(kHistoryLevelBandColour);
    bandLegend_->setPen(Qt::NoPen);
    chart_->addSeries(bandLegend_);
    bandLegend_->attachAxis(timeAxis_);
    bandLegend_->attachAxis(bandAxis_);
    // Both painters become children of the chart. They are stacked by their own z values, not by
    // the order they are made in.
    bands_ = new HistoryBandPainter(chart_);
    areas_ = new HistoryAreaPainter(chart_);

    // The bands come first, so the lines are drawn over them.
    temperatureBand_ = Areas{kHistoryTemperatureColour, tempAxis_, QStringLiteral("Температура: мин.–макс."), {}, 0};
    humidityBand_ = Areas{kHistoryHumidityColour, humAxis_, QStringLiteral("Влажность: мин.–макс."), {}, 0};
    // The first call, with one empty stretch, makes each band's first series, which carries its
    // legend entry; DrawAreas() needs it because it always touches the front series. The call with
    // no stretches then leaves it unused and its legend entry hidden.
    DrawAreas(temperatureBand_, {{}});
    DrawAreas(humidityBand_, {{}});
    DrawAreas(temperatureBand_, {});
    DrawAreas(humidityBand_, {});
    temperature_ = Lines{kHistoryTemperatureColour, tempAxis_, QStringLiteral("Температура"), {}, 0};
    humidity_ = Lines{kHistoryHumidityColour, humAxis_, QStringLiteral("Влажность"), {}, 0};
    // The first series of each line carries its legend entry.
    DrawLines(temperature_, {{}});
    DrawLines(humidity_, {{}});
    // There is one series per threshold, and each stays empty until the first draw calls
    // DrawThresholds().
    AddThresholdLines();
}

HistoryChart::~HistoryChart() = default;

QValueAxis* HistoryChart::AxisOf(HistoryAxis axis) const noexcept
{
    // Any axis other than Temperature maps to humidity.
    return axis == HistoryAxis::Temperature ? tempAxis_ : humAxis_;
}

void HistoryChart::AddThresholdLines()
{
    for (const ThresholdLine& line : kThresholdLines) {
        auto* series = new QLineSeries;
        series->setName(QString::fromUtf8(line.Name));
        series->setPen(QPen(line.Colour, 1.5, line.Style));
        chart_->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(AxisOf(line.Axis));
        // Each series is stored by its Threshold value, so ThresholdSeries() finds it whatever
        // order kThresholdLines lists the lines in.
        thresholds_[static_cast<std::size_t>(line.Which)] = series;
    }
}

void HistoryChart::DrawLines(Lines& lines, const std::vector<std::vector<QPointF>>& segments)
{
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Series are made one at a time as i reaches the count kept so far. A draw with more
        // stretches than any before it grows the list, and later draws reuse it.
        if (i == lines.Series.size()) {
            auto* series = new QLineSeries;
            series->setName(lines.Name);
            series->setPen(QPen(lines.Colour, 2));
            series->setPointsVisible(false);
            chart_->addSeries(series);
            series->attachAxis(timeAxis_);
            series->attachAxis(lines.Axis);
            // Only the first series of a quantity shows in the legend; the others are just its
            // further stretches.
            if (i > 0)
                HistoryLegend::SetShown(*series, false);
            lines.Series.push_back(series);
        }
        QLineSeries* series = lines.Series[i];
        // A lone reading between gaps would draw nothing as a line.
        series->setPointsVisible(segments[i].size() == 1);
        series->replace(QList<QPointF>(segments[i].begin(), segments[i].end()));
    }
    // Series left over from a longer earlier draw are emptied, not removed, so they can be reused.
    // Those past the old Used count are already empty.
    for (std::size_t i = segments.size(); i < lines.Used; ++i)
        lines.Series[i]->clear();
    lines.Used = segments.size();
}

void HistoryChart::DrawAreas(Areas& areas, const std::vector<AreaPoints>& stretches)
{
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        if (i == areas.Series.size()) {
            auto* series = new QAreaSeries(new QLineSeries(chart_), new QLineSeries(chart_));
            series->setName(areas.Name);
            QColor fill = areas.Colour;
            // The fill's alpha is 60 of 255, and HistoryAreaPainter paints the band in this colour
            // once Watch() has taken it over.
            fill.setAlpha(60);
            series->setColor(fill);
            series->setPen(Qt::NoPen);
            chart_->addSeries(series);
            series->attachAxis(timeAxis_);
            series->attachAxis(areas.Axis);
            areas_->Watch(series);
            if (i > 0)
                HistoryLegend::SetShown(*series, false);
            areas.Series.push_back(series);
        }
        QAreaSeries* series = areas.Series[i];
        // The upper and lower edges pair point for point, and the area painter draws only as many
        // points as the shorter edge holds.
        series->upperSeries()->replace(QList<QPointF>(stretches[i].High.begin(), stretches[i].High.end()));
        series->lowerSeries()->replace(QList<QPointF>(stretches[i].Low.begin(), stretches[i].Low.end()));
    }
    for (std::size_t i = stretches.size(); i < areas.Used; ++i) {
        areas.Series[i]->upperSeries()->clear();
        areas.Series[i]->lowerSeries()->clear();
    }
    areas.Used = stretches.size();
    // The band's legend entry only where bands are drawn.
    HistoryLegend::SetShown(*areas.Series.front(), !stretches.empty());
}

std::vector<QAreaSeries*> HistoryChart::TemperatureBands() const
{
    // Only the first Used series belong to the current draw; the rest are emptied spares.
    return {
        temperatureBand_.Series.begin(), temperatureBand_.Series.begin() + static_cast<long>(temperatureBand_.Used)};
}

std::vector<QAreaSeries*> HistoryChart::HumidityBands() const
{
    return {humidityBand_.Series.begin(), humidityBand_.Series.begin() + static_cast<long>(humidityBand_.Used)};
}

std::vector<QLineSeries*> HistoryChart::TemperatureLines() const
{
    return {temperature_.Series.begin(), temperature_.Series.begin() + static_cast<long>(temperature_.Used)};
}

std::vector<QLineSeries*> HistoryChart::HumidityLines() const
{
    return {humidity_.Series.begin(), humidity_.Series.begin() + static_cast<long>(humidity_.Used)};
}

const std::vector<HistorySpan>& HistoryChart::LevelBandSpans() const noexcept
{
    // These are whatever the last Show() gave the band painter, from either Draw() or
    // DrawMinutes().
    return bands_->Bands();
}

const std::vector<double>& HistoryChart::LevelBandShares() const noexcept
{
    return bands_->Shares();
}

void HistoryChart::SetTimeRange(std::int64_t fromMs, std::int64_t toMs, const QString& timeFormat)
{
    fromMs_ = fromMs;
    toMs_ = toMs;
    timeAxis_->setFormat(timeFormat);
    // Both times are milliseconds since the epoch and are shown in local time by QDateTime.
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(fromMs_), QDateTime::fromMSecsSinceEpoch(toMs_));
}

int HistoryChart::Columns() const
{
    // This is the plot's logical width, one column per pixel. Before the first layout the width is
    // 0 and 800 is used, so the result is never zero.
    const int plotWidth = static_cast<int>(chart_->plotArea().width());
    return plotWidth > 0 ? plotWidth : kFallbackColumns;
}

void HistoryChart::Draw(std::int64_t fromMs, std::int64_t toMs, const QString& timeFormat)
{
    SetTimeRange(fromMs, toMs, timeFormat);
    const int columns = Columns();
    // After a DrawMinutes(), the min–max bands and the stretches are dropped, because raw readings
    // have no bands.
    if (!stretches_.empty()) {
        stretches_.clear();
        DrawAreas(temperatureBand_, {});
        DrawAreas(humidityBand_, {});
    }

    const HistoryParts readings = source_.Readings(fromMs_, toMs_);
    // These are sentinels that any value replaces. With no data, low stays above high and
    // FitAxes() falls back to its defaults.
    double tempLow = 1e9, tempHigh = -1e9, humLow = 1e9, humHigh = -1e9;
    const auto draw = [&](Lines& lines, HistoryChannel channel, double& low, double& high) {
        std::vector<std::vector<QPointF>> segments;
        // Each segment is one unbroken run of readings, decimated to the plot's columns.
        for (const HistorySegment& segment : readings.Decimate(columns, channel)) {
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
    draw(temperature_, HistoryChannel::Temperature, tempLow, tempHigh);
    draw(humidity_, HistoryChannel::Humidity, humLow, humHigh);
    // Thresholds widen the ranges before FitAxes() runs, so their lines stay within the axes.
    DrawThresholds(readings.SettingsRuns(), tempLow, tempHigh, humLow, humHigh);
    DrawLevelBands(readings, columns);
    FitAxes(tempLow, tempHigh, humLow, humHigh);
    // The axes may have moved, which changes where the area painter's points land.
    areas_->Changed();
}

void HistoryChart::DrawMinutes(std::int64_t fromMs, std::int64_t toMs, const QString& timeFormat,
    const std::vector<StoredMinute>& minutes, std::int64_t spanMs, const std::vector<SettingsRun>& settings)
{
    SetTimeRange(fromMs, toMs, timeFormat);
    const int columns = Columns();
    // The stretches are kept for MinuteStretches(). Each one becomes one line series and one band
    // series per quantity.
    stretches_ = FoldMinutes(minutes, fromMs, toMs, columns, spanMs);

    double tempLow = 1e9, tempHigh = -1e9, humLow = 1e9, humHigh = -1e9;
    std::vector<std::vector<QPointF>> tempLines, humLines;
    std::vector<AreaPoints> tempAreas, humAreas;
    std::vector<HistorySpan> levelBands;
    std::vector<double> levelShares;
    for (const MinuteStretch& stretch : stretches_) {
        tempLines.emplace_back();
        humLines.emplace_back();
        tempAreas.emplace_back();
        humAreas.emplace_back();
        for (const MinuteColumn& column : stretch) {
            const auto x = static_cast<qreal>(column.TimeMs);
            tempLines.back().emplace_back(x, column.TempMean);
            humLines.back().emplace_back(x, column.HumMean);
            tempAreas.back().Low.emplace_back(x, column.TempMin);
            tempAreas.back().High.emplace_back(x, column.TempMax);
            humAreas.back().Low.emplace_back(x, column.HumMin);
            humAreas.back().High.emplace_back(x, column.HumMax);
            tempLow = std::min<double>(tempLow, column.TempMin);
            tempHigh = std::max<double>(tempHigh, column.TempMax);
            humLow = std::min<double>(humLow, column.HumMin);
            humHigh = std::max<double>(humHigh, column.HumMax);
            // A column with the output on for part of its time gives a band over that column's
            // span, with its share as the band's strength. Columns with no on time add nothing, so
            // bands and shares stay matched index for index.
            if (column.LevelOnShare > 0) {
                levelBands.push_back({column.StartMs, column.EndMs});
                levelShares.push_back(column.LevelOnShare);
            }
        }
    }
    if (tempLines.empty()) {
        tempLines.emplace_back(); // keeps the legend's series
        humLines.emplace_back();
    }
    // With no stretches the area lists are empty, which hides their legend entry inside
    // DrawAreas().
    DrawAreas(temperatureBand_, tempAreas);
    DrawAreas(humidityBand_, humAreas);
    DrawLines(temperature_, tempLines);
    DrawLines(humidity_, humLines);
    DrawThresholds(settings, tempLow, tempHigh, humLow, humHigh);
    // Here the shares go with the bands, unlike Draw(), whose bands are all whole.
    bands_->Show(fromMs_, toMs_, std::move(levelBands), std::move(levelShares));
    FitAxes(tempLow, tempHigh, humLow, humHigh);
    areas_->Changed(); // new points, perhaps other axes
}

void HistoryChart::FitAxes(double tempLow, double tempHigh, double humLow, double humHigh)
{
    // With no data, the view defaults to 15..30 °C and 30..70 %.
    if (tempLow > tempHigh) {
        tempLow = 15;
        tempHigh = 30;
    }
    if (humLow > humHigh) {
        humLow = 30;
        humHigh = 70;
    }
    // Temperature is kept within -10..60 and humidity within 0..100, whatever the data.
    FitAxis(tempAxis_, tempLow, tempHigh, -10, 60);
    FitAxis(humAxis_, humLow, humHigh, 0, 100);
}

void HistoryChart::DrawThresholds(
    const std::vector<SettingsRun>& runs, double& tempLow, double& tempHigh, double& humLow, double& humHigh)
{
    for (const ThresholdLine& line : kThresholdLines) {
        double& low = line.Axis == HistoryAxis::Temperature ? tempLow : humLow;
        double& high = line.Axis == HistoryAxis::Temperature ? tempHigh : humHigh;
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(runs.size() * 2));
        for (const SettingsRun& run : runs) {
            // Setting points to one int member of the run's kept settings, so each threshold line
            // reads its own value.
            const int value = run.Kept.*line.Setting;
            // Each run gives a flat piece from its start to its end. A change between runs shows
            // as a step where one run ends and the next begins.
            points.append(QPointF(static_cast<qreal>(run.Span.StartMs), value));
            points.append(QPointF(static_cast<qreal>(run.Span.EndMs), value));
            low = std::min<double>(low, value);
            high = std::max<double>(high, value);
        }
        ThresholdSeries(line.Which)->replace(points);
    }
}

void HistoryChart::DrawLevelBands(const HistoryParts& readings, int columns)
{
    // This is one column's time. For example, a day over 800 columns gives 86,400,000 / 800 + 1 =
    // 108,001 ms. The +1 keeps it above zero when the range is shorter than the column count, and
    // Columns() never returns zero.
    const std::int64_t columnMs = (toMs_ - fromMs_) / columns + 1;
    // A hairline between two bands says less than it clutters.
    std::vector<HistorySpan> bands = readings.LevelBands(2 * columnMs);
    // At least a column wide, so a single reading with the output on still
    // shows.
    for (HistorySpan& band : bands)
        band.EndMs = std::max(band.EndMs, band.StartMs + columnMs);
    // Bands drawn from readings are whole, so no shares are passed.
    bands_->Show(fromMs_, toMs_, std::move(bands));
}
