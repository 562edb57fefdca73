#include "history_band_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include <QChart>
#include <QList>
#include <QPainter>

#include "history_colours.h"

HistoryBandPainter::HistoryBandPainter(QChart* chart, QColor colour, double heightShare)
    : QGraphicsItem(chart), chart_(chart), colour_(colour), heightShare_(std::clamp(heightShare, 0.0, 1.0))
{
    setZValue(kZ);
    // The plot area moves when the axes' labels or the legend change size.
    QObject::connect(chart_, &QChart::plotAreaChanged, chart_, [this] {
        prepareGeometryChange();
        update();
    });
}

void HistoryBandPainter::Show(
    std::int64_t fromMs, std::int64_t toMs, std::vector<HistorySpan> bands, std::vector<double> shares)
{
    fromMs_ = fromMs;
    toMs_ = toMs;
    bands_ = std::move(bands);
    shares_ = std::move(shares);
    if (shares_.size() != bands_.size())
        shares_.clear();
    update();
}

QRectF HistoryBandPainter::boundingRect() const
{
    return chart_->plotArea();
}

void HistoryBandPainter::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF plot = chart_->plotArea();
    const double top = plot.bottom() - plot.height() * heightShare_;
    const double span = static_cast<double>(toMs_ - fromMs_);
    if (span <= 0)
        return;
    const auto x = [&](std::int64_t ms) {
        return plot.left() + static_cast<double>(ms - fromMs_) / span * plot.width();
    };
    // One fill per strength, not per band: over a month each of hundreds of
    // columns is a band, and a translucent fill each cost the UI thread
    // hundreds of milliseconds a paint. The colour's alpha has 256 steps, so
    // bands of one step are one fill; touching ones become one rectangle.
    std::array<QList<QRectF>, 256> byAlpha;
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const HistorySpan& band = bands_[i];
        const double share = shares_.empty() ? 1.0 : std::clamp(shares_[i], 0.0, 1.0);
        const int alpha = static_cast<int>(std::lround(colour_.alphaF() * share * 255));
        if (alpha <= 0)
            continue;
        const QRectF rect =
            QRectF(QPointF(x(band.StartMs), top), QPointF(x(band.EndMs), plot.bottom())).intersected(plot);
        if (rect.isEmpty())
            continue;
        QList<QRectF>& rects = byAlpha[static_cast<std::size_t>(alpha)];
        if (!rects.isEmpty() && rect.left() <= rects.back().right())
            rects.back().setRight(std::max(rects.back().right(), rect.right()));
        else
            rects.append(rect);
    }
    painter->save();
    painter->setPen(Qt::NoPen);
    for (std::size_t alpha = 0; alpha < byAlpha.size(); ++alpha) {
        if (byAlpha[alpha].isEmpty())
            continue;
        QColor colour = colour_;
        colour.setAlpha(static_cast<int>(alpha));
        painter->setBrush(colour);
        painter->drawRects(byAlpha[alpha].constData(), static_cast<int>(byAlpha[alpha].size()));
    }
    painter->restore();
}
