#include "wheel_needs_focus.h"

#include <QAbstractSpinBox>
#include <QEvent>

void WheelNeedsFocus::Apply(QAbstractSpinBox& box)
{
    box.setFocusPolicy(Qt::StrongFocus);
    box.installEventFilter(new WheelNeedsFocus(&box));
}

bool WheelNeedsFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus())
        return false;
    // Not taken here: Qt hands an ignored wheel event on to the parent.
    event->ignore();
    return true;
}
