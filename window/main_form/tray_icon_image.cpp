/*
 * Paints the tray picture: a rounded square in the normal or alarm colour, with the temperature or
 * two dashes centred on it in white bold text, shrunk until it fits.
 */
#include "tray_icon_image.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

QImage TrayIconImage(std::optional<int> temperature, bool alarm, int sizePx)
{
    QImage image(sizePx, sizePx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(alarm ? kTrayAlarmColour : kTrayNormalColour));
    // The corner radius is a sixth of the side.
    const qreal radius = sizePx / 6.0;
    painter.drawRoundedRect(QRectF(0, 0, sizePx, sizePx), radius, radius);

    const QString text = temperature ? QString::number(*temperature) : QStringLiteral("--");
    // As large as fits: two digits fill the width at 16 px; a third or a
    // minus sign shrinks them.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    // Starts at three quarters of the side and shrinks 1 px at a time until the text is at most
    // size−1 wide and its cap height at most size−2. It stops at 6 px even if the text still does
    // not fit. At 16 px the search starts at 12.
    int px = sizePx * 3 / 4;
    for (; px > 6; --px) {
        font.setPixelSize(px);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(text) <= sizePx - 1 && metrics.capHeight() <= sizePx - 2)
            break;
    }
    font.setPixelSize(px);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, sizePx, sizePx), Qt::AlignCenter, text);
    return image;
}
