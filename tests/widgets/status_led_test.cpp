#include "status_led.h"
#include "widget_test_helpers.h"

#include <QObject>
#include <QTest>

class StatusLedTest : public QObject {
    Q_OBJECT

private slots:
    void fillsLampWithStateColour_data();
    void fillsLampWithStateColour();
    void isSeventeenPixelsSquare();
    void accessibleNameFollowsStatus();
};

void StatusLedTest::fillsLampWithStateColour_data()
{
    QTest::addColumn<bool>("status");
    QTest::addColumn<QColor>("colorOn");
    QTest::addColumn<QColor>("colorOff");
    QTest::addColumn<QColor>("expected");

    const QColor lime(0, 255, 0);
    const QColor medGray(160, 160, 164);
    QTest::newRow("off, default colours") << false << QColor() << QColor() << medGray;
    QTest::newRow("on, default colours") << true << QColor() << QColor() << lime;
    QTest::newRow("on, own colour") << true << QColor(255, 0, 0) << medGray << QColor(255, 0, 0);
    QTest::newRow("off, own colour") << false << lime << QColor(0, 0, 128) << QColor(0, 0, 128);
}

void StatusLedTest::fillsLampWithStateColour()
{
    QFETCH(bool, status);
    QFETCH(QColor, colorOn);
    QFETCH(QColor, colorOff);
    QFETCH(QColor, expected);

    StatusLed led;
    if (colorOn.isValid())
        led.setColorOn(colorOn);
    if (colorOff.isValid())
        led.setColorOff(colorOff);
    led.setStatus(!status);
    led.setStatus(status);

    qreal ratio = 1;
    const QImage image = widget_test::grabImage(led, &ratio);
    // The body, away from the glint at the upper left and inside the rim.
    QCOMPARE(widget_test::pixelAt(image, ratio, 10, 10), expected);
    QCOMPARE(widget_test::pixelAt(image, ratio, 8, 12), expected);
    QCOMPARE(widget_test::pixelAt(image, ratio, 12, 8), expected);
    // Corners: the window, not the lamp.
    QCOMPARE(widget_test::pixelAt(image, ratio, 0, 0), led.palette().color(QPalette::Window));
    QCOMPARE(widget_test::pixelAt(image, ratio, 16, 16), led.palette().color(QPalette::Window));
    // The glint is lighter than the body.
    QVERIFY(widget_test::pixelAt(image, ratio, 6, 6).lightness() > expected.lightness());
}

void StatusLedTest::isSeventeenPixelsSquare()
{
    StatusLed led;
    QCOMPARE(led.sizeHint(), QSize(17, 17));
    QCOMPARE(led.minimumSize(), QSize(17, 17));
    QCOMPARE(led.maximumSize(), QSize(17, 17));
}

void StatusLedTest::accessibleNameFollowsStatus()
{
    StatusLed led;
    const QString off = led.accessibleName();
    led.setStatus(true);
    const QString on = led.accessibleName();
    QVERIFY(!on.isEmpty());
    QVERIFY(on != off);
    led.setStatus(false);
    QCOMPARE(led.accessibleName(), off);
}

QTEST_MAIN(StatusLedTest)
#include "status_led_test.moc"
