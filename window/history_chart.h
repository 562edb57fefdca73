#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QString>

#include "history_thresholds.h"
#include "reading_history.h"

class HistoryBandPainter;
class QAreaSeries;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;
class QWidget;

// The history chart: temperature and humidity against time, the LEVEL
// output's thresholds and where the output was on. Draw() fills it from the
// history; the series are kept between draws, so a draw only replaces points.
class HistoryChart {
public:
    // The view is a child of `parent`; the view owns the chart.
    HistoryChart(const ReadingHistory& history, QWidget* parent);
    ~HistoryChart();
    HistoryChart(const HistoryChart&) = delete;
    HistoryChart& operator=(const HistoryChart&) = delete;

    // Draws fromMs..toMs from the history, the time axis labelled in
    // `timeFormat` (QDateTime's).
    void Draw(std::int64_t fromMs, std::int64_t toMs, const QString& timeFormat);
    // The range the last Draw() drew.
    std::int64_t FromMs() const noexcept { return fromMs_; }
    std::int64_t ToMs() const noexcept { return toMs_; }

    QChart* Chart() const noexcept { return chart_; }
    QChartView* View() const noexcept { return view_; }
    // The series drawing the range: one per unbroken stretch of a line.
    std::vector<QLineSeries*> TemperatureLines() const;
    std::vector<QLineSeries*> HumidityLines() const;
    QLineSeries* ThresholdSeries(Threshold which) const noexcept
    {
        return thresholds_[static_cast<std::size_t>(which)];
    }
    // Where the LEVEL output is drawn on, each at least a column wide.
    const std::vector<HistorySpan>& LevelBandSpans() const noexcept;

private:
    // One quantity's line: a series per unbroken stretch.
    struct Lines {
        QColor Colour;
        QValueAxis* Axis = nullptr;
        QString Name;
        std::vector<QLineSeries*> Series;
        std::size_t Used = 0;
    };

    void AddThresholdLines();
    QValueAxis* AxisOf(HistoryAxis axis) const noexcept;
    void DrawLines(Lines& lines, const std::vector<std::vector<QPointF>>& segments);
    void DrawThresholds(double& tempLow, double& tempHigh, double& humLow, double& humHigh);
    void DrawLevelBands(int columns);

    const ReadingHistory& history_;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;

    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* tempAxis_ = nullptr;
    QValueAxis* humAxis_ = nullptr;
    QValueAxis* bandAxis_ = nullptr;
    Lines temperature_;
    Lines humidity_;
    std::array<QLineSeries*, kThresholdLines.size()> thresholds_ = {};
    QAreaSeries* bandLegend_ = nullptr;
    HistoryBandPainter* bands_ = nullptr;
};
