/*
 * Draws one percent point per day on a date axis and a 0–100 axis. Finished days go in a filled
 * scatter series and the day under way in a hollow one. Show replaces the days, deletes and
 * rebuilds the joining line series, refills both point series and stretches the time axis over the
 * days. Points returns the finished points followed by those under way.
 */
#include "history_duty_chart.h"

#include <utility>

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>

#include "history_colours.h"

namespace {
constexpr double kPointSize = 6;
} // namespace

// Only the view gets the parent; the chart becomes the view's.
HistoryDutyChart::HistoryDutyChart(QWidget* parent)
{
    chart_ = new QChart;
    chart_->setTitle(QStringLiteral("Доля включения выхода LEVEL по дням, %1 дней").arg(kDays));
    chart_->legend()->hide();
    chart_->setMargins(QMargins(4, 0, 12, 4));
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("dd.MM"));
    timeAxis_->setTickCount(7);
    percentAxis_ = new QValueAxis;
    percentAxis_->setRange(0, 100);
    percentAxis_->setTickCount(3);
    percentAxis_->setLabelFormat(QStringLiteral("%d %"));
    // Small beside the readings' chart: its title no larger than its labels.
    QFont title = timeAxis_->labelsFont();
    title.setBold(true);
    chart_->setTitleFont(title);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(percentAxis_, Qt::AlignLeft);
    points_ = new QScatterSeries;
    points_->setMarkerSize(kPointSize);
    points_->setColor(kHistoryLevelDutyColour);
    points_->setBorderColor(kHistoryLevelDutyColour);
    underWay_ = new QScatterSeries;
    underWay_->setMarkerSize(kPointSize);
    underWay_->setColor(Qt::white);
    underWay_->setBorderColor(kHistoryLevelDutyColour);
    // Both point series are attached to both axes and stay for the chart's life.
    for (QScatterSeries* series : {points_, underWay_}) {
        chart_->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(percentAxis_);
    }
    view_ = new QChartView(chart_, parent);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFixedHeight(kHeight);
    view_->setToolTip(QStringLiteral("Полая точка — день, который ещё не закончился"));
}

void HistoryDutyChart::Show(std::vector<DayDuty> days, std::int64_t nowMs)
{
    days_ = std::move(days);
    // Drawn only when the period moves: making the lines anew is cheap. The
    // points' series stay: an axis left without series stops drawing its
    // labels.
    for (QLineSeries* line : lines_) {
        // Removing a series hands its ownership back to the caller, so it is deleted here.
        chart_->removeSeries(line);
        delete line;
    }
    lines_.clear();
    // Each new line is attached to both axes and kept in lines_, so the next Show deletes it.
    const auto addLine = [this](Qt::PenStyle style) {
        auto* line = new QLineSeries;
        line->setPen(QPen(kHistoryLevelDutyColour, 2, style));
        chart_->addSeries(line);
        line->attachAxis(timeAxis_);
        line->attachAxis(percentAxis_);
        lines_.push_back(line);
        return line;
    };
    QList<QPointF> points;
    QList<QPointF> underWay;
    QLineSeries* line = nullptr;
    for (const DayDuty& day : days_) {
        // A day without a share ends the current run; the next day with a share starts a new solid
        // line.
        if (!day.OnShare) {
            line = nullptr;
            continue;
        }
        // The point sits at the day's middle. For example, StartMs 0 and EndMs 86 400 000 give x
        // 43 200 000, and a share of 0.25 gives y 25.
        const QPointF point(static_cast<double>(day.StartMs + (day.EndMs - day.StartMs) / 2), *day.OnShare * 100);
        // A dashed segment joins an under-way day only when a solid run has just ended on the day
        // before. A non-null line implies a point was appended, so points.back() exists.
        if (day.EndMs > nowMs) {
            underWay.append(point);
            if (line)
                addLine(Qt::DashLine)->append({points.back(), point});
            line = nullptr;
            continue;
        }
        points.append(point);
        // Each run of days in a row with shares gets its own solid series.
        if (!line)
            line = addLine(Qt::SolidLine);
        line->append(point);
    }
    points_->replace(points);
    underWay_->replace(underWay);
    // With no days the time axis keeps its previous range.
    if (!days_.empty()) {
        timeAxis_->setRange(
            QDateTime::fromMSecsSinceEpoch(days_.front().StartMs), QDateTime::fromMSecsSinceEpoch(days_.back().EndMs));
    }
}

QList<QPointF> HistoryDutyChart::Points() const
{
    return points_->points() + underWay_->points();
}

QList<QPointF> HistoryDutyChart::UnderWayPoints() const
{
    return underWay_->points();
}
