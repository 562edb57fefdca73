#include "mouse_up_check_box.h"
#include "spin_edit.h"
#include "widget_test_helpers.h"

#include <QGroupBox>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// A disabled group box makes the settings controls inside it unusable: no
// input changes them and none reports anything.
class DisabledParentTest : public QObject {
    Q_OBJECT

private slots:
    void inputIsIgnoredWhileDisabled_data();
    void inputIsIgnoredWhileDisabled();
};

namespace {

struct Controls {
    QWidget window;
    QGroupBox* group = nullptr;
    SpinEdit* edit = nullptr;
    MouseUpCheckBox* box = nullptr;
};

using Input = std::function<void(Controls&)>;

} // namespace

Q_DECLARE_METATYPE(Input)

void DisabledParentTest::inputIsIgnoredWhileDisabled_data()
{
    QTest::addColumn<Input>("input");

    QTest::newRow("spin up button") << Input([](Controls& c) {
        QTest::mouseClick(c.edit, Qt::LeftButton, {}, widget_test::spinButtonCentre(*c.edit, true));
    });
    QTest::newRow("spin Up key") << Input([](Controls& c) { QTest::keyClick(c.edit, Qt::Key_Up); });
    // The wheel steps only an edit with the focus, which a disabled one never takes.
    QTest::newRow("spin wheel") << Input([](Controls& c) {
        c.edit->setFocus();
        widget_test::turnWheel(*c.edit, 120);
    });
    QTest::newRow("box left click") << Input(
        [](Controls& c) { QTest::mouseClick(c.box, Qt::LeftButton, {}, QPoint(8, 8)); });
    QTest::newRow("box right click") << Input(
        [](Controls& c) { QTest::mouseClick(c.box, Qt::RightButton, {}, QPoint(8, 8)); });
    QTest::newRow("box Space") << Input([](Controls& c) { QTest::keyClick(c.box, Qt::Key_Space); });
}

void DisabledParentTest::inputIsIgnoredWhileDisabled()
{
    QFETCH(Input, input);

    Controls c;
    c.window.resize(240, 120);
    c.group = new QGroupBox(QStringLiteral("Настройка"), &c.window);
    c.group->setGeometry(0, 0, 210, 100);
    c.edit = new SpinEdit(c.group);
    c.edit->setGeometry(11, 20, 46, 21);
    c.edit->setValue(10);
    c.box = new MouseUpCheckBox(QStringLiteral("Активный -> высокий уровень"), c.group);
    c.box->setGeometry(6, 60, 190, 17);
    c.box->setChecked(true);
    QVERIFY(widget_test::showActive(c.window));

    QSignalSpy top(c.edit, &SpinEdit::topClick);
    QSignalSpy mouseUp(c.box, &MouseUpCheckBox::mouseUp);
    QSignalSpy toggled(c.box, &QCheckBox::toggled);
    const auto nothingReported = [&] { return top.count() + mouseUp.count() + toggled.count(); };

    c.group->setEnabled(false);
    input(c);
    QCOMPARE(c.edit->value(), 10.0);
    QVERIFY(c.box->isChecked());
    QCOMPARE(nothingReported(), 0);

    // The same input reaches the controls once the group is enabled again.
    c.group->setEnabled(true);
    input(c);
    QVERIFY(nothingReported() > 0);
}

QTEST_MAIN(DisabledParentTest)
#include "disabled_parent_test.moc"
