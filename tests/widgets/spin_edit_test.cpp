#include "spin_edit.h"
#include "widget_test_helpers.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

enum class StepBy { KeyUp, KeyDown, WheelAway, WheelToward, HalfNotchesAway, ButtonUp, ButtonDown };

std::unique_ptr<SpinEdit> createSpinEdit(double min, double max, double value)
{
    auto edit = std::make_unique<SpinEdit>();
    edit->setMinValue(min);
    edit->setMaxValue(max);
    edit->setValue(value);
    edit->resize(46, 21);
    return edit;
}

// The text field inside the edit, which QAbstractSpinBox keeps to itself.
QLineEdit& textField(SpinEdit& edit)
{
    auto* field = edit.findChild<QLineEdit*>();
    Q_ASSERT(field != nullptr);
    return *field;
}

// A spy on every signal the edit has, so that a test can tell that nothing
// at all was emitted.
class AllSignalsSpy {
public:
    explicit AllSignalsSpy(const QObject& object)
    {
        const QMetaObject* meta = object.metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                spies_.push_back(std::make_unique<QSignalSpy>(&object, method));
        }
    }

    QStringList emitted() const
    {
        QStringList names;
        for (const auto& spy : spies_) {
            if (!spy->isEmpty())
                names << QString::fromLatin1(spy->signal());
        }
        return names;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
};

} // namespace

Q_DECLARE_METATYPE(StepBy)

class SpinEditTest : public QObject {
    Q_OBJECT

private slots:
    void stepsThenReports_data();
    void stepsThenReports();
    void buttonPressTakesFocus();
    void heldButtonRepeatsAt400ThenEvery100ms();
    void setValueClampsRoundsAndIsSilent_data();
    void setValueClampsRoundsAndIsSilent();
    void limitsClampTheValue();
    void typingIsRefused_data();
    void typingIsRefused();
    void textFitsTheFormsSize_data();
    void textFitsTheFormsSize();
    void readOnlyStaysStill();
    void wheelStepsOnlyAPickedEdit_data();
    void wheelStepsOnlyAPickedEdit();
};

void SpinEditTest::stepsThenReports_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("start");
    QTest::addColumn<StepBy>("how");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("up");

    QTest::newRow("Up key") << 0.0 << 50.0 << 10.0 << StepBy::KeyUp << 11.0 << true;
    QTest::newRow("Down key") << 0.0 << 50.0 << 10.0 << StepBy::KeyDown << 9.0 << false;
    QTest::newRow("wheel away") << 0.0 << 50.0 << 10.0 << StepBy::WheelAway << 11.0 << true;
    QTest::newRow("wheel toward") << 0.0 << 50.0 << 10.0 << StepBy::WheelToward << 9.0 << false;
    QTest::newRow("two half notches") << 0.0 << 50.0 << 10.0 << StepBy::HalfNotchesAway << 11.0 << true;
    QTest::newRow("up button") << 0.0 << 50.0 << 10.0 << StepBy::ButtonUp << 11.0 << true;
    QTest::newRow("down button") << 0.0 << 50.0 << 10.0 << StepBy::ButtonDown << 9.0 << false;
    QTest::newRow("below zero") << -5.0 << 5.0 << 0.0 << StepBy::KeyDown << -1.0 << false;
    // At a limit the value stays, and the step is still reported.
    QTest::newRow("Up key at max") << 0.0 << 50.0 << 50.0 << StepBy::KeyUp << 50.0 << true;
    QTest::newRow("wheel away at max") << 0.0 << 99.0 << 99.0 << StepBy::WheelAway << 99.0 << true;
    QTest::newRow("up button at max") << 1.0 << 10.0 << 10.0 << StepBy::ButtonUp << 10.0 << true;
    QTest::newRow("Down key at min") << 1.0 << 10.0 << 1.0 << StepBy::KeyDown << 1.0 << false;
    QTest::newRow("wheel toward at min") << 0.0 << 99.0 << 0.0 << StepBy::WheelToward << 0.0 << false;
    QTest::newRow("down button at min") << -5.0 << 5.0 << -5.0 << StepBy::ButtonDown << -5.0 << false;
}

void SpinEditTest::stepsThenReports()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, start);
    QFETCH(StepBy, how);
    QFETCH(double, expected);
    QFETCH(bool, up);

    const auto edit = createSpinEdit(min, max, start);
    QVERIFY(widget_test::showActive(*edit));
    // Picked by the user: the wheel steps no edit the window only focused.
    QTest::mouseClick(&textField(*edit), Qt::LeftButton);
    QVERIFY(edit->hasFocus());

    // What the edit shows at the moment it reports: the step is shown first.
    QStringList shownAtReport;
    const auto record = [&] { shownAtReport << edit->text(); };
    connect(edit.get(), &SpinEdit::topClick, this, record);
    connect(edit.get(), &SpinEdit::bottomClick, this, record);
    QSignalSpy topSpy(edit.get(), &SpinEdit::topClick);
    QSignalSpy bottomSpy(edit.get(), &SpinEdit::bottomClick);

    switch (how) {
    case StepBy::KeyUp: QTest::keyClick(edit.get(), Qt::Key_Up); break;
    case StepBy::KeyDown: QTest::keyClick(edit.get(), Qt::Key_Down); break;
    case StepBy::WheelAway: widget_test::turnWheel(*edit, 120); break;
    case StepBy::WheelToward: widget_test::turnWheel(*edit, -120); break;
    case StepBy::HalfNotchesAway:
        widget_test::turnWheel(*edit, 60);
        QCOMPARE(topSpy.count(), 0);
        widget_test::turnWheel(*edit, 60);
        break;
    case StepBy::ButtonUp:
        QTest::mouseClick(edit.get(), Qt::LeftButton, {}, widget_test::spinButtonCentre(*edit, true));
        break;
    case StepBy::ButtonDown:
        QTest::mouseClick(edit.get(), Qt::LeftButton, {}, widget_test::spinButtonCentre(*edit, false));
        break;
    }

    QCOMPARE(edit->value(), expected);
    QCOMPARE(edit->text(), QString::number(expected));
    QCOMPARE(topSpy.count(), up ? 1 : 0);
    QCOMPARE(bottomSpy.count(), up ? 0 : 1);
    QCOMPARE(shownAtReport, QStringList{QString::number(expected)});
}

void SpinEditTest::buttonPressTakesFocus()
{
    QWidget window;
    QLineEdit other(&window);
    SpinEdit edit(&window);
    edit.setGeometry(0, 30, 46, 21);
    QVERIFY(widget_test::showActive(window));
    other.setFocus();
    QVERIFY(!edit.hasFocus());

    QTest::mouseClick(&edit, Qt::LeftButton, {}, widget_test::spinButtonCentre(edit, true));
    QVERIFY(edit.hasFocus());
    QCOMPARE(edit.value(), 1.0);
}

void SpinEditTest::heldButtonRepeatsAt400ThenEvery100ms()
{
    // Qt's spin box repeats a held button on its own timers, at the
    // intervals its style gives.
    SpinEdit edit;
    QCOMPARE(edit.style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, &edit), 400);
    QCOMPARE(edit.style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, &edit), 100);
}

void SpinEditTest::setValueClampsRoundsAndIsSilent_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("expected");

    QTest::newRow("0..50 given 60") << 0.0 << 50.0 << 60.0 << 50.0;
    QTest::newRow("0..99 given 255") << 0.0 << 99.0 << 255.0 << 99.0;
    QTest::newRow("-5..5 given -8") << -5.0 << 5.0 << -8.0 << -5.0;
    QTest::newRow("1..10 given 0") << 1.0 << 10.0 << 0.0 << 1.0;
    QTest::newRow("inside") << 0.0 << 99.0 << 42.0 << 42.0;
    QTest::newRow("rounds up") << 0.0 << 50.0 << 12.6 << 13.0;
    QTest::newRow("rounds toward zero") << -5.0 << 5.0 << -2.4 << -2.0;
    QTest::newRow("no negative zero") << -5.0 << 5.0 << -0.2 << 0.0;
    QTest::newRow("infinity") << 0.0 << 99.0 << qInf() << 99.0;
}

void SpinEditTest::setValueClampsRoundsAndIsSilent()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, given);
    QFETCH(double, expected);

    const auto edit = createSpinEdit(min, max, min);
    AllSignalsSpy spy(*edit);
    edit->setValue(given);

    QCOMPARE(edit->value(), expected);
    QCOMPARE(edit->text(), QString::number(expected));
    QCOMPARE(spy.emitted(), QStringList());
}

void SpinEditTest::limitsClampTheValue()
{
    SpinEdit edit;
    // Values the form gives before its limits stand inside the first range.
    edit.setValue(90);
    QCOMPARE(edit.value(), 90.0);

    edit.setMaxValue(50);
    QCOMPARE(edit.value(), 50.0);
    edit.setMinValue(60);
    QCOMPARE(edit.maxValue(), 60.0);
    QCOMPARE(edit.value(), 60.0);
    edit.setMaxValue(-5);
    QCOMPARE(edit.minValue(), -5.0);
    QCOMPARE(edit.value(), -5.0);
    QCOMPARE(edit.text(), QStringLiteral("-5"));
}

void SpinEditTest::typingIsRefused_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");

    QTest::newRow("digit") << int(Qt::Key_7) << Qt::KeyboardModifiers() << "7";
    QTest::newRow("minus") << int(Qt::Key_Minus) << Qt::KeyboardModifiers() << "-";
    QTest::newRow("plus") << int(Qt::Key_Plus) << Qt::KeyboardModifiers() << "+";
    QTest::newRow("letter") << int(Qt::Key_A) << Qt::KeyboardModifiers() << "a";
    QTest::newRow("space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << " ";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << "";
    QTest::newRow("Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << "";
    QTest::newRow("paste") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier) << "";
    QTest::newRow("cut") << int(Qt::Key_X) << Qt::KeyboardModifiers(Qt::ControlModifier) << "";
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers() << "";
}

void SpinEditTest::typingIsRefused()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);

    const auto edit = createSpinEdit(-5, 99, 42);
    QVERIFY(widget_test::showActive(*edit));
    edit->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("17"));
    AllSignalsSpy spy(*edit);

    // With the cursor at either end and with all the text selected.
    for (const int cursor : {0, 2, -1}) {
        if (cursor < 0)
            edit->selectAll();
        else
            textField(*edit).setCursorPosition(cursor);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(edit.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(edit.get(), &release);

        QCOMPARE(edit->value(), 42.0);
        QCOMPARE(edit->text(), QStringLiteral("42"));
    }
    QCOMPARE(spy.emitted(), QStringList());
}

void SpinEditTest::textFitsTheFormsSize_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");

    QTest::newRow("-5") << -5.0 << 5.0 << -5.0;
    QTest::newRow("10") << 1.0 << 10.0 << 10.0;
    QTest::newRow("50") << 0.0 << 50.0 << 50.0;
    QTest::newRow("99") << 0.0 << 99.0 << 99.0;
}

void SpinEditTest::textFitsTheFormsSize()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, value);

    const auto edit = createSpinEdit(min, max, value);
    QFont font = edit->font();
    font.setPixelSize(11); // the form's font size
    edit->setFont(font);
    edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(edit.get()));

    const QLineEdit& field = textField(*edit);
    const QFontMetrics metrics(field.font());
    // A line edit keeps 2 pixels free on each side of its text.
    QVERIFY2(metrics.horizontalAdvance(field.text()) + 4 <= field.contentsRect().width(),
        qPrintable(QStringLiteral("text %1 px, field %2 px")
                       .arg(metrics.horizontalAdvance(field.text()))
                       .arg(field.contentsRect().width())));
    QVERIFY(metrics.height() <= field.contentsRect().height());
}

void SpinEditTest::readOnlyStaysStill()
{
    const auto edit = createSpinEdit(0, 50, 10);
    edit->setReadOnly(true);
    QVERIFY(widget_test::showActive(*edit));
    edit->setFocus();
    AllSignalsSpy spy(*edit);

    QTest::keyClick(edit.get(), Qt::Key_Up);
    widget_test::turnWheel(*edit, 120);
    QCOMPARE(edit->value(), 10.0);
    QCOMPARE(spy.emitted(), QStringList());

    // The context menu leaves the text field as read-only as it found it.
    QTimer::singleShot(0, edit.get(), [] {
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit.get(), &menuEvent);
    QVERIFY(textField(*edit).isReadOnly());
}

enum class Focus { Elsewhere, WindowsOwn, Click, Tab, Code, ClickThenElsewhere };
Q_DECLARE_METATYPE(Focus)

void SpinEditTest::wheelStepsOnlyAPickedEdit_data()
{
    QTest::addColumn<Focus>("focus");
    QTest::addColumn<bool>("steps");

    QTest::newRow("another control focused") << Focus::Elsewhere << false;
    QTest::newRow("focused by the window's activation") << Focus::WindowsOwn << false;
    QTest::newRow("clicked into") << Focus::Click << true;
    QTest::newRow("reached by Tab") << Focus::Tab << true;
    QTest::newRow("focused from code") << Focus::Code << true;
    QTest::newRow("clicked, then another control") << Focus::ClickThenElsewhere << false;
}

void SpinEditTest::wheelStepsOnlyAPickedEdit()
{
    QFETCH(Focus, focus);
    QFETCH(bool, steps);

    // The edit is first in the window's focus chain, so the window's
    // activation focuses it on its own.
    QWidget window;
    SpinEdit edit(&window);
    edit.setGeometry(0, 0, 46, 21);
    edit.setValue(60);
    QLineEdit other(&window);
    other.setGeometry(0, 30, 80, 21);
    QVERIFY(widget_test::showActive(window));
    QCOMPARE(QApplication::focusWidget(), &edit);

    switch (focus) {
    case Focus::Elsewhere: other.setFocus(); break;
    case Focus::WindowsOwn: break;
    case Focus::Click: QTest::mouseClick(&textField(edit), Qt::LeftButton); break;
    case Focus::Tab:
        other.setFocus();
        QTest::keyClick(&other, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &edit);
        break;
    case Focus::Code:
        other.setFocus();
        edit.setFocus();
        break;
    case Focus::ClickThenElsewhere:
        QTest::mouseClick(&textField(edit), Qt::LeftButton);
        QTest::mouseClick(&other, Qt::LeftButton);
        break;
    }
    AllSignalsSpy spy(edit);

    // Five notches, as a scroll past the window turns.
    int accepted = 0;
    for (int notch = 0; notch < 5; ++notch) {
        const QPointF centre = QRectF(edit.rect()).center();
        QWheelEvent wheel(centre, edit.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(&edit, &wheel);
        accepted += wheel.isAccepted() ? 1 : 0;
    }
    QCOMPARE(edit.value(), steps ? 65.0 : 60.0);
    QCOMPARE(spy.emitted().isEmpty(), !steps);
    // Not taken, so the widgets under it scroll instead.
    QCOMPARE(accepted, steps ? 5 : 0);
    // Nor does the wheel give the focus (Qt's spin boxes take it so).
    QVERIFY((edit.focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
}

QTEST_MAIN(SpinEditTest)
#include "spin_edit_test.moc"
