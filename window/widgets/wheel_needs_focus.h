#pragma once

#include <QObject>

class QAbstractSpinBox;

// A stock spin box steps on the wheel whenever the cursor is over it, focused
// or not: in a dialog that scrolls, turning the wheel to scroll changes the
// number passing under the cursor. With this the box takes the focus only by
// a click or the keyboard and steps on the wheel only while it has it; the
// wheel otherwise goes on to what holds the box (the scroll area).
class WheelNeedsFocus final : public QObject {
public:
    static void Apply(QAbstractSpinBox& box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
