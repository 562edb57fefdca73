#include "history_band_painter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <QChart>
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
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const HistorySpan& band = bands_[i];
        QColor colour = colour_;
        if (!shares_.empty())
            colour.setAlphaF(colour.alphaF() * static_cast<float>(std::clamp(shares_[i], 0.0, 1.0)));
        const QRectF rect(QPointF(x(band.StartMs), top), QPointF(x(band.EndMs), plot.bottom()));
        painter->fillRect(rect.intersected(plot), colour);
    }
}
