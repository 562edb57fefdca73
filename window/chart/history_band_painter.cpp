#include "history_band_painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include <QChart>
#include <QImage>
#include <QPaintDevice>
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
    image_ = {};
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
    if (toMs_ <= fromMs_ || bands_.empty() || plot.isEmpty() || plot.bottom() - top < 0.5)
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize size(std::max(1, static_cast<int>(std::ceil(plot.width() * ratio))),
        std::max(1, static_cast<int>(std::ceil((plot.bottom() - top) * ratio))));
    if (image_.size() != size || image_.devicePixelRatio() != ratio)
        image_ = {};
    if (image_.isNull())
        image_ = Image(size, ratio);
    // A picture copied, not a fill per band: hundreds of translucent fills
    // a paint cost the UI thread hundreds of milliseconds, a large one
    // waits for Qt's painting threads. Made again only for new bands or
    // another size.
    painter->drawImage(QPointF(plot.left(), top), image_);
}

QImage HistoryBandPainter::Image(QSize size, qreal ratio) const
{
    // Each device pixel's column as strong as the share of it the bands
    // cover, times their strength; every row alike.
    const int width = size.width();
    std::vector<double> cover(static_cast<std::size_t>(width), 0.0);
    const double span = static_cast<double>(toMs_ - fromMs_);
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const double share = shares_.empty() ? 1.0 : std::clamp(shares_[i], 0.0, 1.0);
        const double left = std::clamp(
            static_cast<double>(bands_[i].StartMs - fromMs_) / span * width, 0.0, static_cast<double>(width));
        const double right =
            std::clamp(static_cast<double>(bands_[i].EndMs - fromMs_) / span * width, 0.0, static_cast<double>(width));
        for (int x = static_cast<int>(left); x < width && x < right; ++x) {
            const double covered = std::min(right, x + 1.0) - std::max(left, static_cast<double>(x));
            cover[static_cast<std::size_t>(x)] += std::max(0.0, covered) * share;
        }
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    auto* first = reinterpret_cast<QRgb*>(image.scanLine(0));
    for (int x = 0; x < width; ++x) {
        QColor colour = colour_;
        colour.setAlphaF(static_cast<float>(colour_.alphaF() * std::min(1.0, cover[static_cast<std::size_t>(x)])));
        first[x] = qPremultiply(colour.rgba());
    }
    for (int y = 1; y < size.height(); ++y)
        std::copy(first, first + width, reinterpret_cast<QRgb*>(image.scanLine(y)));
    image.setDevicePixelRatio(ratio);
    return image;
}
