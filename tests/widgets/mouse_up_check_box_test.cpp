#include "mouse_up_check_box.h"
#include "widget_test_helpers.h"

#include <QObject>
#include <QSignalSpy>
#include <QTest>

namespace {

enum class Act {
    LeftClick,
    ShiftLeftClick,
    RightClick,
    MiddleClick,
    LeftPressReleaseOutside,
    SpaceKey,
    SetCheckedFromCode
};

} // namespace

Q_DECLARE_METATYPE(Act)

class MouseUpCheckBoxTest : public QObject {
    Q_OBJECT

private slots:
    void reportsMouseReleasesOnly_data();
    void reportsMouseReleasesOnly();
};

void MouseUpCheckBoxTest::reportsMouseReleasesOnly_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<bool>("checkedAfter");
    QTest::addColumn<int>("mouseUps");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    const Qt::KeyboardModifiers none;
    QTest::newRow("left click toggles") << Act::LeftClick << false << 1 << Qt::LeftButton << none;
    QTest::newRow("shift is passed on") << Act::ShiftLeftClick << false << 1 << Qt::LeftButton
                                        << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("right button does not toggle") << Act::RightClick << true << 1 << Qt::RightButton << none;
    QTest::newRow("middle button does not toggle") << Act::MiddleClick << true << 1 << Qt::MiddleButton << none;
    QTest::newRow("released elsewhere") << Act::LeftPressReleaseOutside << true << 0 << Qt::NoButton << none;
    QTest::newRow("Space toggles silently") << Act::SpaceKey << false << 0 << Qt::NoButton << none;
    QTest::newRow("setChecked is silent") << Act::SetCheckedFromCode << false << 0 << Qt::NoButton << none;
}

void MouseUpCheckBoxTest::reportsMouseReleasesOnly()
{
    QFETCH(Act, act);
    QFETCH(bool, checkedAfter);
    QFETCH(int, mouseUps);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    QWidget window;
    window.resize(240, 60);
    MouseUpCheckBox box(QStringLiteral("Активный -> высокий уровень"), &window);
    box.setGeometry(6, 10, 190, 17);
    box.setChecked(true);
    QVERIFY(widget_test::showActive(window));
    box.setFocus();
    QSignalSpy spy(&box, &MouseUpCheckBox::mouseUp);

    const QPoint onBox(8, 8);
    switch (act) {
    case Act::LeftClick: QTest::mouseClick(&box, Qt::LeftButton, {}, onBox); break;
    case Act::ShiftLeftClick: QTest::mouseClick(&box, Qt::LeftButton, Qt::ShiftModifier, onBox); break;
    case Act::RightClick: QTest::mouseClick(&box, Qt::RightButton, {}, onBox); break;
    case Act::MiddleClick: QTest::mouseClick(&box, Qt::MiddleButton, {}, onBox); break;
    case Act::LeftPressReleaseOutside:
        QTest::mousePress(&box, Qt::LeftButton, {}, onBox);
        QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(8, 40));
        break;
    case Act::SpaceKey: QTest::keyClick(&box, Qt::Key_Space); break;
    case Act::SetCheckedFromCode: box.setChecked(false); break;
    }

    QCOMPARE(box.isChecked(), checkedAfter);
    QCOMPARE(spy.count(), mouseUps);
    if (mouseUps > 0) {
        const QList<QVariant> arguments = spy.takeFirst();
        QCOMPARE(arguments.at(0).value<Qt::MouseButton>(), button);
        QCOMPARE(arguments.at(1).value<Qt::KeyboardModifiers>(), modifiers);
        QCOMPARE(arguments.at(2).toPoint(), onBox);
    }
}

QTEST_MAIN(MouseUpCheckBoxTest)
#include "mouse_up_check_box_test.moc"
