#include "history_alarm_markers.h"

#include <algorithm>
#include <utility>

#include <QChart>
#include <QPainter>
#include <QPolygonF>

#include "history_colours.h"
#include "history_plot_x.h"

namespace {
constexpr double kTriangleHalfWidth = 5;
constexpr double kTriangleHeight = 8;
} // namespace

HistoryAlarmMarkers::HistoryAlarmMarkers(QChart* chart) : QGraphicsItem(chart), chart_(chart)
{
    setZValue(kZ);
    // The plot area moves when the axes' labels or the legend change size.
    QObject::connect(chart_, &QChart::plotAreaChanged, chart_, [this] {
        prepareGeometryChange();
        update();
    });
}

void HistoryAlarmMarkers::Show(std::int64_t fromMs, std::int64_t toMs, std::vector<StoredAlarm> alarms)
{
    // The same again paints nothing: an update repaints the whole plot.
    if (fromMs == fromMs_ && toMs == toMs_ && alarms == alarms_)
        return;
    fromMs_ = fromMs;
    toMs_ = toMs;
    alarms_ = std::move(alarms);
    update();
}

double HistoryAlarmMarkers::X(std::int64_t timeMs) const
{
    return HistoryPlotX(chart_->plotArea(), fromMs_, toMs_, timeMs);
}

QRectF HistoryAlarmMarkers::boundingRect() const
{
    return chart_->plotArea().adjusted(-kTriangleHalfWidth, -kTriangleHeight, kTriangleHalfWidth, 0);
}

void HistoryAlarmMarkers::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (toMs_ <= fromMs_)
        return;
    const QRectF plot = chart_->plotArea();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const StoredAlarm& alarm : alarms_) {
        if (alarm.TimeMs < fromMs_ || alarm.TimeMs > toMs_)
            continue;
        const QColor colour = alarm.Raised ? kHistoryAlarmRaisedColour : kHistoryAlarmClearedColour;
        const double x = X(alarm.TimeMs);
        painter->setPen(QPen(colour, 1));
        painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // Pointing down onto the line, inside the plot's top edge.
        const QPolygonF triangle({QPointF(x - kTriangleHalfWidth, plot.top()),
            QPointF(x + kTriangleHalfWidth, plot.top()), QPointF(x, plot.top() + kTriangleHeight)});
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawPolygon(triangle);
    }
}
