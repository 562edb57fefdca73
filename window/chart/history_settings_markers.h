#pragma once

#include <cstdint>
#include <vector>

#include <QGraphicsItem>
#include <QString>

#include "history_store.h"

class QChart;

// What changed, old → new: "Ton 20 → 22, Toff 24 → 25"; the settings that
// stayed are left out.
QString SettingsChangeText(const Settings& old, const Settings& now);

// Paints each change of the sensor's settings as a dashed vertical line at its
// time, with old → new beside its top, over the chart's plot area. The first
// settings a sensor was seen with are no change and are not marked.
class HistorySettingsMarkers final : public QGraphicsItem {
public:
    // Above the series and the alarms' lines.
    static constexpr qreal kZ = 11;

    // Becomes a child of the chart, which owns it.
    explicit HistorySettingsMarkers(QChart* chart);

    // The changes to mark (those outside fromMs..toMs are left out), and the
    // time range that spans the plot's width.
    void Show(std::int64_t fromMs, std::int64_t toMs, const std::vector<StoredSettingsChange>& changes);
    const std::vector<StoredSettingsChange>& Changes() const noexcept { return changes_; }
    // The text beside each change, in the same order.
    QStringList Texts() const;
    // Where a change at timeMs is drawn, in the chart's coordinates.
    double X(std::int64_t timeMs) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QChart* chart_;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
    std::vector<StoredSettingsChange> changes_;
};
