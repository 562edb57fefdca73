#include "mouse_up_check_box.h"

#include <QMouseEvent>
#include <QPointer>

MouseUpCheckBox::MouseUpCheckBox(QWidget* parent) : QCheckBox(parent) { }

MouseUpCheckBox::MouseUpCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) { }

void MouseUpCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QPoint position = event->position().toPoint();
    // A toggle may run handlers that delete the box.
    const QPointer<MouseUpCheckBox> self(this);
    QCheckBox::mouseReleaseEvent(event);
    if (!self || !isEnabled() || !rect().contains(position))
        return;
    // Qt's buttons leave releases of other buttons than the left to the
    // parent; this one has handled them.
    event->accept();
    emit mouseUp(button, modifiers, position);
}
