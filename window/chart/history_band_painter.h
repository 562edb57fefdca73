#pragma once

#include <cstdint>
#include <vector>

#include <QColor>
#include <QGraphicsItem>
#include <QImage>

#include "history_colours.h"

#include "reading_history.h"

class QChart;

// Paints where the LEVEL output was on as bands over the chart's plot area,
// above its background and under its grid and lines. Qt Charts' own area
// series takes some 30 ms to paint a day's worth of bands; this makes a
// picture of them once and copies it at each paint.
class HistoryBandPainter final : public QGraphicsItem {
public:
    // Above the plot area's background (0), below the grid and the series.
    static constexpr qreal kZ = 0.5;

    // Becomes a child of the chart, which owns it. `heightShare` (0..1] of
    // the plot's height, from its bottom, is what a band covers: a thinner
    // row under the full bands tells another output's bands from them.
    explicit HistoryBandPainter(QChart* chart, QColor colour = kHistoryLevelBandColour, double heightShare = 1.0);

    // The bands to paint, and the time range that spans the plot's width.
    // `shares` (0..1, one per band, or none for all whole) is the part of a
    // band's time the output was on, painted as the band's strength: over
    // weeks a column holds hours that switched many times.
    void Show(std::int64_t fromMs, std::int64_t toMs, std::vector<HistorySpan> bands, std::vector<double> shares = {});
    const std::vector<HistorySpan>& Bands() const noexcept { return bands_; }
    const std::vector<double>& Shares() const noexcept { return shares_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage Image(QSize size, qreal ratio) const;

    QChart* chart_;
    QColor colour_;
    double heightShare_;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
    std::vector<HistorySpan> bands_;
    std::vector<double> shares_;
    QImage image_; // the bands painted, till they or the plot's size change
};
