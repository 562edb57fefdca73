#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QString>

#include "history_minutes.h"
#include "history_source.h"
#include "history_thresholds.h"
#include "reading_history.h"

class HistoryAreaPainter;
class HistoryBandPainter;
class QAbstractSeries;
class QAreaSeries;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;
class QWidget;

// The history chart: temperature and humidity against time, the LEVEL
// output's thresholds and where the output was on. Draw() fills it from the
// readings, DrawMinutes() from minutes kept over days; the series are kept
// between draws, so a draw only replaces points.
class HistoryChart {
public:
    // The view is a child of `parent`; the view owns the chart.
    HistoryChart(const HistorySource& source, QWidget* parent);
    ~HistoryChart();
    HistoryChart(const HistoryChart&) = delete;
    HistoryChart& operator=(const HistoryChart&) = delete;

    // Draws fromMs..toMs from the source's readings, the time axis labelled in
    // `timeFormat` (QDateTime's).
    void Draw(std::int64_t fromMs, std::int64_t toMs, const QString& timeFormat);
    // Draws fromMs..toMs from kept minutes: each quantity's mean as the line
    // over a band from its lowest to its highest, the LEVEL output's share of
    // each column as a band of that strength, the thresholds as `settings`
    // says they stood.
    // `spanMs` is how long each of `minutes` is (a minute, or an hour).
    void DrawMinutes(std::int64_t fromMs, std::int64_t toMs, const QString& timeFormat,
        const std::vector<StoredMinute>& minutes, std::int64_t spanMs, const std::vector<SettingsRun>& settings);
    // The columns the last DrawMinutes() drew; empty after Draw().
    const std::vector<MinuteStretch>& MinuteStretches() const noexcept { return stretches_; }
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
    // Their strength: the share of the time it was on, or empty when whole.
    const std::vector<double>& LevelBandShares() const noexcept;
    // The lowest-to-highest bands over days: one per unbroken stretch.
    std::vector<QAreaSeries*> TemperatureBands() const;
    std::vector<QAreaSeries*> HumidityBands() const;

private:
    // One quantity's line: a series per unbroken stretch.
    struct Lines {
        QColor Colour;
        QValueAxis* Axis = nullptr;
        QString Name;
        std::vector<QLineSeries*> Series;
        std::size_t Used = 0;
    };

    // One quantity's lowest-to-highest band: an area per unbroken stretch.
    struct Areas {
        QColor Colour;
        QValueAxis* Axis = nullptr;
        QString Name;
        std::vector<QAreaSeries*> Series;
        std::size_t Used = 0;
    };
    struct AreaPoints {
        std::vector<QPointF> Low;
        std::vector<QPointF> High;
    };

    void AddThresholdLines();
    QValueAxis* AxisOf(HistoryAxis axis) const noexcept;
    void SetTimeRange(std::int64_t fromMs, std::int64_t toMs, const QString& timeFormat);
    int Columns() const;
    void DrawLines(Lines& lines, const std::vector<std::vector<QPointF>>& segments);
    void DrawAreas(Areas& areas, const std::vector<AreaPoints>& stretches);
    void DrawThresholds(
        const std::vector<SettingsRun>& runs, double& tempLow, double& tempHigh, double& humLow, double& humHigh);
    void DrawLevelBands(const HistoryParts& readings, int columns);
    void FitAxes(double tempLow, double tempHigh, double humLow, double humHigh);

    const HistorySource& source_;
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
    Areas temperatureBand_;
    Areas humidityBand_;
    std::vector<MinuteStretch> stretches_;
    std::array<QLineSeries*, kThresholdLines.size()> thresholds_ = {};
    QAreaSeries* bandLegend_ = nullptr;
    HistoryBandPainter* bands_ = nullptr;
    HistoryAreaPainter* areas_ = nullptr; // paints the lowest-to-highest bands
};
