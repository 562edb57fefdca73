#include "spin_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The platform style with the spin buttons' timing of this edit: the first
// repeat 400 ms after the press, then one every 100 ms. No modifier turns a
// step into ten, since every step is one up or one down.
class SpinEditStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        switch (hint) {
        case SH_SpinBox_ClickAutoRepeatThreshold: return 400;
        case SH_SpinBox_ClickAutoRepeatRate: return 100;
        case SH_SpinBox_StepModifier: return Qt::NoModifier;
        default: return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

constexpr int kWheelNotch = 120;
// No real wheel turns more than a few notches in one event; a bogus delta
// must not flood the form with thousands of steps.
constexpr int kMaxWheelDelta = 10 * kWheelNotch;

QString textOf(double value)
{
    return QString::number(value, 'f', 0);
}

bool isTyping(const QKeyEvent& event)
{
    const QString text = event.text();
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

} // namespace

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    // The proxy owns the base style it is given; the edit owns the proxy.
    auto* style = new SpinEditStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    setStyle(style);
    // Qt's spin boxes take the focus from the wheel; this one does not, so a
    // wheel turned while reading the window or scrolling past never reaches it.
    setFocusPolicy(Qt::StrongFocus);
    lineEdit()->installEventFilter(this);
    showValue(value_);
}

void SpinEdit::setValue(double value)
{
    if (std::isnan(value))
        return;
    showValue(bounded(value));
}

void SpinEdit::setMinValue(double min)
{
    if (std::isnan(min))
        return;
    min = std::round(min);
    if (min == min_)
        return;
    min_ = min;
    max_ = std::max(max_, min_);
    showValue(bounded(value_));
    updateGeometry();
}

void SpinEdit::setMaxValue(double max)
{
    if (std::isnan(max))
        return;
    max = std::round(max);
    if (max == max_)
        return;
    max_ = max;
    min_ = std::min(min_, max_);
    showValue(bounded(value_));
    updateGeometry();
}

void SpinEdit::stepBy(int steps)
{
    if (steps != 0)
        step(steps > 0);
}

void SpinEdit::clear() { }

QValidator::State SpinEdit::validate(QString& input, int& /*pos*/) const
{
    return input == textOf(value_) ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    picked_ = true;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: QAbstractSpinBox::keyPressEvent(event); return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete: event->accept(); return;
    default: break;
    }
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
        event->accept();
        return;
    }
    const bool passesThrough = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
    if (!passesThrough && (event->key() == Qt::Key_Backspace || isTyping(*event))) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    // Each step goes to the sensor: a wheel turned over an edit the user has
    // not picked steps nothing and scrolls what is under it instead.
    if (isReadOnly() || !hasFocus() || !picked_) {
        wheelRemainder_ = 0;
        event->ignore();
        return;
    }
    wheelRemainder_ += std::clamp(event->angleDelta().y(), -kMaxWheelDelta, kMaxWheelDelta);
    const int notches = wheelRemainder_ / kWheelNotch;
    wheelRemainder_ -= notches * kWheelNotch;
    for (int i = 0; i < std::abs(notches); ++i)
        step(notches > 0);
    event->accept();
}

void SpinEdit::mousePressEvent(QMouseEvent* event)
{
    picked_ = true; // the buttons
    QAbstractSpinBox::mousePressEvent(event);
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the text of an edit the window had focused on its own
    // picks it; the text field takes the press, and no focus change says it.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress)
        picked_ = true;
    return QAbstractSpinBox::eventFilter(watched, event);
}

void SpinEdit::focusInEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        picked_ = true;
    QAbstractSpinBox::focusInEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    // Leaving for another window or a menu keeps the pick; leaving for
    // another control ends it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        picked_ = false;
    wheelRemainder_ = 0;
    QAbstractSpinBox::focusOutEvent(event);
}

void SpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is built from the text field, which offers cut, paste and
    // delete only while it is not read-only. It is kept editable otherwise
    // so that it looks like any other edit.
    const QPointer<QLineEdit> edit = lineEdit();
    const bool wasReadOnly = edit->isReadOnly();
    edit->setReadOnly(true);
    QAbstractSpinBox::contextMenuEvent(event);
    if (edit)
        edit->setReadOnly(wasReadOnly);
}

QSize SpinEdit::sizeHint() const
{
    return sizeForText(lineEdit()->sizeHint().height());
}

QSize SpinEdit::minimumSizeHint() const
{
    return sizeForText(lineEdit()->minimumSizeHint().height());
}

void SpinEdit::step(bool up)
{
    showValue(bounded(value_ + (up ? 1.0 : -1.0)));
    if (up)
        emit topClick();
    else
        emit bottomClick();
}

double SpinEdit::bounded(double value) const
{
    return std::clamp(std::round(value), min_, max_);
}

void SpinEdit::showValue(double value)
{
    // No "-0" on the display.
    value_ = value == 0.0 ? 0.0 : value;
    const QString text = textOf(value_);
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

QSize SpinEdit::sizeForText(int textHeight) const
{
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    // Room for the widest value and the text cursor.
    const int textWidth = std::max(metrics.horizontalAdvance(textOf(min_)), metrics.horizontalAdvance(textOf(max_))) +
        metrics.horizontalAdvance(QLatin1Char(' ')) + 2;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(textWidth, textHeight), this);
}
