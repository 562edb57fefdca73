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
    chart_->addSeries(points_);
    points_->attachAxis(timeAxis_);
    points_->attachAxis(percentAxis_);
    view_ = new QChartView(chart_, parent);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFixedHeight(kHeight);
}

void HistoryDutyChart::Show(std::vector<DayDuty> days)
{
    days_ = std::move(days);
    // Drawn only when the period moves: making the lines anew is cheap. The
    // points' series stays: an axis left without series stops drawing its
    // labels.
    for (QLineSeries* line : lines_) {
        chart_->removeSeries(line);
        delete line;
    }
    lines_.clear();
    QList<QPointF> points;
    QLineSeries* line = nullptr;
    for (const DayDuty& day : days_) {
        if (!day.OnShare) {
            line = nullptr;
            continue;
        }
        const QPointF point(static_cast<double>(day.StartMs + (day.EndMs - day.StartMs) / 2), *day.OnShare * 100);
        points.append(point);
        if (!line) {
            line = new QLineSeries;
            line->setPen(QPen(kHistoryLevelDutyColour, 2));
            chart_->addSeries(line);
            line->attachAxis(timeAxis_);
            line->attachAxis(percentAxis_);
            lines_.push_back(line);
        }
        line->append(point);
    }
    points_->replace(points);
    if (!days_.empty()) {
        timeAxis_->setRange(
            QDateTime::fromMSecsSinceEpoch(days_.front().StartMs), QDateTime::fromMSecsSinceEpoch(days_.back().EndMs));
    }
}

QList<QPointF> HistoryDutyChart::Points() const
{
    return points_->points();
}
