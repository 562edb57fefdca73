#pragma once

#include <QAbstractSpinBox>

// A spin edit that holds a whole number between minValue and maxValue and
// can only be stepped, never typed into.
//
// A step is made by the spin buttons (a press steps at once, then repeats
// after 400 ms and every 100 ms while held), or, while the edit has the
// focus, by the Up and Down keys or a notch of the mouse wheel. The wheel
// steps only an edit the user picked (by a click, a key or Tab, or from
// code), not one the window focused on its own when it became active, and
// gives no focus: a turn over an edit not picked steps nothing and is left
// to the widgets under it. Each step sets the value one up or down, clamped
// to the limits, shows it, and then emits topClick() or bottomClick() - also
// when the value stood at its limit and did not change. Setting the value
// from code emits nothing.
//
// Typed characters and Backspace are refused with a beep; cut, paste and
// Delete do nothing.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // The whole number shown.
    double value() const { return value_; }
    // Clamps to the limits, rounds to a whole number and shows it. A value
    // that is not a number is ignored.
    void setValue(double value);

    // The limits are whole numbers (given ones are rounded). Raising the
    // lower limit above the upper one raises the upper one too, and the
    // other way round; the value is clamped to the new limits. They are
    // 0..99 until set.
    double minValue() const { return min_; }
    void setMinValue(double min);
    double maxValue() const { return max_; }
    void setMaxValue(double max);

    // One step in the direction of steps' sign, however large: every step
    // is one up or one down and is reported on its own.
    void stepBy(int steps) override;
    // The value cannot be cleared.
    void clear() override;
    // Only the text that shows the value is acceptable; this keeps every
    // edit of the text out, whichever way it comes.
    QValidator::State validate(QString& input, int& pos) const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void topClick();
    void bottomClick();

protected:
    // Both directions stay enabled at the limits: a step there is still a
    // step and is still reported.
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void step(bool up);
    double bounded(double value) const;
    void showValue(double value);
    QSize sizeForText(int textHeight) const;

    double value_ = 0;
    double min_ = 0;
    double max_ = 99;
    // Part of a wheel notch not yet turned into a step (high-resolution
    // wheels deliver fractions of the 120 units of a notch).
    int wheelRemainder_ = 0;
    // The focus is here because the user put it here; the window's own
    // focus on activation does not count, its return after a switch to
    // another window keeps what was.
    bool picked_ = false;
};
