#pragma once

#include <cstdint>
#include <vector>

#include <QGraphicsItem>

#include "history_store.h"

class QChart;

// Paints each alarm raised or cleared as a vertical line at its time with a
// small triangle on top, over the chart's plot area; cleared ones lighter.
class HistoryAlarmMarkers final : public QGraphicsItem {
public:
    // Above the series, so a marker is seen where a line crosses it.
    static constexpr qreal kZ = 10;

    // Becomes a child of the chart, which owns it.
    explicit HistoryAlarmMarkers(QChart* chart);

    // The alarms to mark, and the time range that spans the plot's width.
    void Show(std::int64_t fromMs, std::int64_t toMs, std::vector<StoredAlarm> alarms);
    const std::vector<StoredAlarm>& Alarms() const noexcept { return alarms_; }
    // Where an alarm at timeMs is drawn, in the chart's coordinates.
    double X(std::int64_t timeMs) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QChart* chart_;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
    std::vector<StoredAlarm> alarms_;
};
