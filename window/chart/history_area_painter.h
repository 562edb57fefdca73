#pragma once

#include <vector>

#include <QGraphicsItem>
#include <QImage>
#include <QRectF>

class QAreaSeries;
class QChart;

// Paints the chart's lowest-to-highest bands (its area series, kept for
// their points and legend entries but not painted by Qt Charts) as one
// picture over the plot, made again only when their points, the axes or the
// plot change. Qt Charts fills each area as a translucent antialiased path at
// every paint, which over days took the UI thread hundreds of milliseconds
// and waited on Qt's painting threads. Each device pixel's column is filled
// from the band's lowest to its highest there, as the path would be.
class HistoryAreaPainter final : public QGraphicsItem {
public:
    // Above the LEVEL output's bands, under the grid and the lines.
    static constexpr qreal kZ = 0.55;

    // Becomes a child of the chart, which owns it.
    explicit HistoryAreaPainter(QChart* chart);

    // Paints these (their colours, points and axes) from now on, and no
    // longer lets Qt Charts paint them.
    void Watch(QAreaSeries* series);
    // Their points changed: the picture is made again at the next paint.
    void Changed();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage Image(const QRectF& plot, qreal ratio) const;

    QChart* chart_;
    std::vector<QAreaSeries*> series_;
    QImage image_; // the bands painted, till Changed() or another plot
    QRectF imagePlot_;
};
