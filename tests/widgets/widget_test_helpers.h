#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace widget_test {

// The colour of the logical pixel (x, y) of a widget as it paints itself.
inline QColor pixelAt(const QImage& image, qreal devicePixelRatio, int x, int y)
{
    return image.pixelColor(
        static_cast<int>(std::lround(x * devicePixelRatio)), static_cast<int>(std::lround(y * devicePixelRatio)));
}

inline QImage grabImage(QWidget& widget, qreal* devicePixelRatio)
{
    const QPixmap pixmap = widget.grab();
    *devicePixelRatio = pixmap.devicePixelRatio();
    return pixmap.toImage();
}

// Where the up or down part of a spin box's buttons is, as its style lays it out.
inline QPoint spinButtonCentre(const QAbstractSpinBox& spinBox, bool up)
{
    QStyleOptionSpinBox option;
    option.initFrom(&spinBox);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = spinBox.buttonSymbols();
    option.frame = spinBox.hasFrame();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QStyle::SubControl part = up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
    return spinBox.style()->subControlRect(QStyle::CC_SpinBox, &option, part, &spinBox).center();
}

// A turn of the mouse wheel over the middle of a widget; a positive delta
// turns it away from the user. 120 is one notch.
inline void turnWheel(QWidget& widget, int angleDelta)
{
    const QPointF centre = QRectF(widget.rect()).center();
    QWheelEvent event(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// Shows a top-level widget and makes it the active window, so that it takes
// the focus and the keyboard.
inline bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace widget_test
