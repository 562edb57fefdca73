#include "history_duty_chart.h"

#include <utility>

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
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
    chart_->setMargins(QMargins(4, 0, 4, 0));
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("dd.MM"));
    timeAxis_->setTickCount(7);
    percentAxis_ = new QValueAxis;
    percentAxis_->setRange(0, 100);
    percentAxis_->setTickCount(3);
    percentAxis_->setLabelFormat(QStringLiteral("%d %"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(percentAxis_, Qt::AlignLeft);
    view_ = new QChartView(chart_, parent);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFixedHeight(kHeight);
}

void HistoryDutyChart::Show(std::vector<DayDuty> days)
{
    days_ = std::move(days);
    // Drawn only when the period moves: making the series anew is cheap.
    chart_->removeAllSeries();
    if (!days_.empty()) {
        timeAxis_->setRange(
            QDateTime::fromMSecsSinceEpoch(days_.front().StartMs), QDateTime::fromMSecsSinceEpoch(days_.back().EndMs));
    }
    auto* points = new QScatterSeries;
    points->setMarkerSize(kPointSize);
    points->setColor(kHistoryLevelDutyColour);
    points->setBorderColor(kHistoryLevelDutyColour);
    QLineSeries* line = nullptr;
    for (const DayDuty& day : days_) {
        if (!day.OnShare) {
            line = nullptr;
            continue;
        }
        const QPointF point(static_cast<double>(day.StartMs + (day.EndMs - day.StartMs) / 2), *day.OnShare * 100);
        points->append(point);
        if (!line) {
            line = new QLineSeries;
            line->setPen(QPen(kHistoryLevelDutyColour, 2));
            chart_->addSeries(line);
            line->attachAxis(timeAxis_);
            line->attachAxis(percentAxis_);
        }
        line->append(point);
    }
    chart_->addSeries(points);
    points->attachAxis(timeAxis_);
    points->attachAxis(percentAxis_);
}

QList<QPointF> HistoryDutyChart::Points() const
{
    for (QAbstractSeries* series : chart_->series()) {
        if (auto* points = qobject_cast<QScatterSeries*>(series))
            return points->points();
    }
    return {};
}
