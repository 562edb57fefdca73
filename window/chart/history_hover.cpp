/*
 * Turns the mouse position over the chart's plot area into a time and shows what the supplied text
 * function says of that time, in the label and in a tooltip. The constructor turns on mouse
 * tracking and filters the viewport's events. Mouse moves go to Show, and leaving the viewport
 * clears the label. Show maps the point from the view through the scene into chart coordinates and
 * interpolates between the chart's FromMs and ToMs. HistoryHoverText is one such text function.
 */
#include "history_hover.h"

#include <cmath>
#include <utility>

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

#include "history_chart.h"
#include "history_source.h"
#include "reading_history.h"

namespace {
QString TimeText(std::int64_t timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("dd.MM HH:mm:ss"));
}
} // namespace

QString HistoryHoverText(const HistorySource& source, std::int64_t timeMs)
{
    // Only readings within kGapAfterMs either side of the hovered time are read, so one further
    // away is never found.
    const HistorySample* sample =
        source.Readings(timeMs - ReadingHistory::kGapAfterMs, timeMs + ReadingHistory::kGapAfterMs)
            .ReadingNear(timeMs)
            .Sample;
    if (!sample)
        return TimeText(timeMs) + QStringLiteral("   нет данных");
    // Shows the sample's own time, not the hovered time, so the line tells when the reading was
    // taken.
    return TimeText(sample->TimeMs) +
        QStringLiteral("   %1 °С   %2 %").arg(sample->Report.Temp).arg(sample->Report.Hum);
}

HistoryHover::HistoryHover(TextAt text, const HistoryChart& chart, QLabel* label)
    : text_(std::move(text)), chart_(chart), label_(label), viewport_(chart.View()->viewport())
{
    // Without tracking, Qt sends move events only while a button is held.
    chart_.View()->setMouseTracking(true);
    viewport_->setMouseTracking(true);
    viewport_->installEventFilter(this);
}

HistoryHover::~HistoryHover()
{
    viewport_->removeEventFilter(this);
}

void HistoryHover::Show(QPoint viewPosition)
{
    QChartView* view = chart_.View();
    const QPointF at = chart_.Chart()->mapFromScene(view->mapToScene(viewPosition));
    const QRectF plot = chart_.Chart()->plotArea();
    // A zero-width plot is refused because the share below divides by the width.
    if (!plot.contains(at) || plot.width() <= 0) {
        label_->clear();
        QToolTip::hideText();
        return;
    }
    const std::int64_t fromMs = chart_.FromMs();
    const std::int64_t toMs = chart_.ToMs();
    const double share = (at.x() - plot.left()) / plot.width();
    // With the plot's left edge at 50, a width of 500 and the mouse at 300, the share is 0.5. Over
    // a range of 0 to 3600000 ms that gives a time of 1800000.
    const auto timeMs = fromMs + static_cast<std::int64_t>(std::llround(share * static_cast<double>(toMs - fromMs)));
    const QString text = text_(timeMs);
    label_->setText(text);
    QToolTip::showText(view->viewport()->mapToGlobal(viewPosition), text, view);
}

bool HistoryHover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport_) {
        if (event->type() == QEvent::MouseMove)
            Show(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            label_->clear();
    }
    // The event is passed on unchanged, so the view still handles the mouse itself.
    return QObject::eventFilter(watched, event);
}
