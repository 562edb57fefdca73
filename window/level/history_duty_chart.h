#pragma once

#include <cstdint>
#include <vector>

#include <QList>
#include <QPointF>

#include "level_stats.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QWidget;

// The LEVEL output's duty cycle per day, a small chart under the readings:
// a point a day at the day's middle, 0–100 %, joined where the days follow
// each other; a day without readings has no point and breaks the line. A day
// still under way has a hollow point on a dashed line: its share is of the
// hours so far, and early in the morning it may stand far from the others.
class HistoryDutyChart {
public:
    static constexpr int kDays = 30;
    static constexpr int kHeight = 210;

    // The view is a child of `parent`; the view owns the chart.
    explicit HistoryDutyChart(QWidget* parent);
    HistoryDutyChart(const HistoryDutyChart&) = delete;
    HistoryDutyChart& operator=(const HistoryDutyChart&) = delete;

    // A day that ends after `nowMs` is under way.
    void Show(std::vector<DayDuty> days, std::int64_t nowMs);
    const std::vector<DayDuty>& Days() const noexcept { return days_; }
    // The points drawn (time in ms, percent), oldest first, the day under
    // way's among them.
    QList<QPointF> Points() const;
    // The day under way's point, when it has one.
    QList<QPointF> UnderWayPoints() const;

    QChart* Chart() const noexcept { return chart_; }
    QChartView* View() const noexcept { return view_; }

private:
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* percentAxis_ = nullptr;
    QScatterSeries* points_ = nullptr;
    QScatterSeries* underWay_ = nullptr;
    std::vector<QLineSeries*> lines_; // one per run of days in a row with readings, and the dashed one
    std::vector<DayDuty> days_;
};
