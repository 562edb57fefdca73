/*
 * Draws the chart's watched area series into one cached, premultiplied image of the plot area,
 * built in device pixels and copied at each paint. Watch() registers a series and stops Qt Charts
 * from showing it. Changed() drops the cache, and it also runs when the plot area changes. paint()
 * rebuilds the image through Image() when the cache is missing or was made for another plot
 * rectangle or pixel ratio. Image() maps each series' points to device pixels, finds the band's
 * edges at each column's middle, and blends the column between them, giving its end rows partial
 * coverage.
 */
#include "history_area_painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <QAreaSeries>
#include <QChart>
#include <QLineSeries>
#include <QPaintDevice>
#include <QPainter>

namespace {
// Adds `colour` (premultiplied) over `pixel` at `cover` (0..1) of its strength.
void Blend(QRgb& pixel, QRgb colour, double cover)
{
    const auto part = [cover](int channel) { return static_cast<double>(channel) * cover; };
    // This is source-over with coverage: the colour is scaled by cover, and the pixel keeps one
    // minus the scaled alpha. For example, alpha 60 at cover 0.5 over a transparent pixel leaves
    // an alpha of 30.
    const double alpha = part(qAlpha(colour)) / 255.0;
    const auto over = [&](int source, int target) {
        return std::clamp(static_cast<int>(std::lround(part(source) + target * (1.0 - alpha))), 0, 255);
    };
    pixel = qRgba(over(qRed(colour), qRed(pixel)), over(qGreen(colour), qGreen(pixel)),
        over(qBlue(colour), qBlue(pixel)), over(qAlpha(colour), qAlpha(pixel)));
}
} // namespace

HistoryAreaPainter::HistoryAreaPainter(QChart* chart) : QGraphicsItem(chart), chart_(chart)
{
    setZValue(kZ);
    // The image is cut to the plot area and placed at its top-left, so a moved or resized plot
    // needs both new geometry and a new image. Using the chart as context ends the connection when
    // the chart goes.
    QObject::connect(chart_, &QChart::plotAreaChanged, chart_, [this] {
        prepareGeometryChange();
        Changed();
    });
}

void HistoryAreaPainter::Watch(QAreaSeries* series)
{
    series_.push_back(series);
    // Qt Charts paints nothing fully transparent; the legend still takes
    // the series' colour.
    series->setOpacity(0);
    Changed();
}

void HistoryAreaPainter::Changed()
{
    image_ = {};
    update();
}

QRectF HistoryAreaPainter::boundingRect() const
{
    return chart_->plotArea();
}

void HistoryAreaPainter::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF plot = chart_->plotArea();
    if (plot.isEmpty())
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The cache only holds for the plot rectangle and pixel ratio it was made for, so moving the
    // window to a screen with another ratio also rebuilds it.
    if (imagePlot_ != plot || image_.devicePixelRatio() != ratio)
        image_ = {};
    if (image_.isNull()) {
        image_ = Image(plot, ratio);
        imagePlot_ = plot;
    }
    // The image carries its device pixel ratio, so it is drawn at the plot's logical size.
    painter->drawImage(plot.topLeft(), image_);
}

QImage HistoryAreaPainter::Image(const QRectF& plot, qreal ratio) const
{
    // The size is rounded up and kept at least 1×1, so a fractional or tiny plot still gets whole
    // pixels covering it. For example, 640.5 logical pixels at ratio 1.5 gives 961.
    const QSize size(std::max(1, static_cast<int>(std::ceil(plot.width() * ratio))),
        std::max(1, static_cast<int>(std::ceil(plot.height() * ratio))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    // Where a point of the series lands, in the image's device pixels.
    const auto place = [&](const QPointF& value, QAreaSeries* series) {
        const QPointF at = chart_->mapToPosition(value, series) - plot.topLeft();
        return QPointF(at.x() * ratio, at.y() * ratio);
    };
    for (QAreaSeries* series : series_) {
        const QList<QPointF> highs = series->upperSeries()->points();
        const QList<QPointF> lows = series->lowerSeries() ? series->lowerSeries()->points() : QList<QPointF>();
        const qsizetype count = std::min(highs.size(), lows.size());
        // Only as many points as the shorter edge holds are used. A hidden series draws nothing
        // here, while the zero opacity set by Watch() does not count as hidden.
        if (count == 0 || !series->isVisible())
            continue;
        const QRgb colour = qPremultiply(series->color().rgba());
        std::vector<QPointF> high, low;
        high.reserve(static_cast<std::size_t>(count));
        low.reserve(static_cast<std::size_t>(count));
        for (qsizetype i = 0; i < count; ++i) {
            high.push_back(place(highs[i], series));
            low.push_back(place(lows[i], series));
        }
        // A column from the top of the band to its bottom, its end rows as
        // strong as the share of them it covers.
        const auto column = [&](int x, double top, double bottom) {
            if (x < 0 || x >= size.width())
                return;
            if (top > bottom)
                std::swap(top, bottom);
            top = std::max(0.0, top);
            bottom = std::min(static_cast<double>(size.height()), bottom);
            // The loop runs from the row holding top to the row holding bottom. For example, top
            // 2.3 and bottom 4.6 give covers of 0.7, 1 and 0.6 for rows 2, 3 and 4.
            for (int y = static_cast<int>(top); y < bottom; ++y) {
                const double cover = std::min(bottom, y + 1.0) - std::max(top, static_cast<double>(y));
                if (cover > 0)
                    Blend(reinterpret_cast<QRgb*>(image.scanLine(y))[x], colour, cover);
            }
        };
        // Each column whose middle lies in the stretch, its band's edges
        // straight between two points, as the path's are; a stretch
        // narrower than a column still shows as one.
        const int first = static_cast<int>(std::ceil(high.front().x() - 0.5));
        const int last = static_cast<int>(std::floor(high.back().x() - 0.5));
        if (last < first || high.size() == 1) {
            column(static_cast<int>(std::floor(high.front().x())), high.front().y(), low.front().y());
            continue;
        }
        std::size_t i = 0;
        for (int x = std::max(first, 0); x <= last && x < size.width(); ++x) {
            const double middle = x + 0.5;
            // This moves to the segment whose right end reaches the column's middle, but stops at
            // the last segment so that i+1 stays a valid point. Columns go left to right, so i
            // never has to move back.
            while (i + 2 < high.size() && high[i + 1].x() < middle)
                ++i;
            const double left = high[i].x();
            const double right = high[i + 1].x();
            // t is clamped for middles outside the segment and set to 0 where two points share an
            // x. Both edges use the upper points' x, so the lower edge is read at the same t.
            const double t = right > left ? std::clamp((middle - left) / (right - left), 0.0, 1.0) : 0.0;
            const auto along = [t](double a, double b) { return a + (b - a) * t; };
            column(x, along(high[i].y(), high[i + 1].y()), along(low[i].y(), low[i + 1].y()));
        }
    }
    return image;
}
