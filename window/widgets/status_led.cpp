/*
 * Paints StatusLed as a grey-rimmed disc in the on or off colour with a white glint, and keeps its
 * accessible name in step with the status. Each setter returns early on an unchanged value, so
 * only a real change repaints. The widget is fixed at its 17-pixel hint from construction.
 */
#include "status_led.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

// At 13 pixels inside the 17-pixel widget, the lamp leaves a 2-pixel margin on each side.
constexpr qreal kLampDiameter = 13.0;

} // namespace

StatusLed::StatusLed(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    updateAccessibleName();
}

void StatusLed::setStatus(bool status)
{
    if (status == status_)
        return;
    status_ = status;
    updateAccessibleName();
    update();
}

void StatusLed::setColorOn(const QColor& color)
{
    if (color == colorOn_)
        return;
    colorOn_ = color;
    update();
}

void StatusLed::setColorOff(const QColor& color)
{
    if (color == colorOff_)
        return;
    colorOff_ = color;
    update();
}

QSize StatusLed::sizeHint() const
{
    return {kSize, kSize};
}

QSize StatusLed::minimumSizeHint() const
{
    return sizeHint();
}

void StatusLed::updateAccessibleName()
{
    setAccessibleName(status_ ? QStringLiteral("включён") : QStringLiteral("выключен"));
}

void StatusLed::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The corners outside the disc get the window colour.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing);

    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal radius = kLampDiameter / 2.0;
    painter.setPen(QPen(QColor(128, 128, 128), 1.0));
    painter.setBrush(status_ ? colorOn_ : colorOff_);
    // The half-pixel shrink keeps the 1-pixel pen inside the lamp: radius 6.5 draws at 6.0, so the
    // outer edge of the pen lies at 6.5.
    painter.drawEllipse(centre, radius - 0.5, radius - 0.5);

    // A soft glint toward the upper left, fading into the body's colour.
    const QPointF glintCentre = centre - QPointF(radius * 0.4, radius * 0.4);
    // With radius 6.5, the glint centre sits 2.6 pixels up and left of the middle and is 2.925
    // pixels wide.
    const qreal glintRadius = radius * 0.45;
    QRadialGradient glint(glintCentre, glintRadius);
    glint.setColorAt(0.0, QColor(255, 255, 255, 230));
    glint.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glint);
    painter.drawEllipse(glintCentre, glintRadius, glintRadius);
}
