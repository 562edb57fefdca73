#include "segment_display.h"
#include "spin_edit.h"
#include "status_led.h"

#include <QColor>
#include <QObject>
#include <QTest>
#include <QVariant>

#include <functional>
#include <memory>

// The form is a Designer description that may set our properties by name
// (uic writes setProperty for properties it does not know); each must be
// there under its name and take the value types Designer writes.
class FormPropertiesTest : public QObject {
    Q_OBJECT

private slots:
    void propertiesAreSetByName_data();
    void propertiesAreSetByName();
};

namespace {

using WidgetFactory = std::function<std::unique_ptr<QWidget>()>;

template <typename Widget> WidgetFactory make()
{
    return [] { return std::make_unique<Widget>(); };
}

} // namespace

Q_DECLARE_METATYPE(WidgetFactory)

void FormPropertiesTest::propertiesAreSetByName_data()
{
    QTest::addColumn<WidgetFactory>("create");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("display text") << make<SegmentDisplay>() << QByteArray("text") << QVariant(QStringLiteral("--"))
                                  << QVariant(QStringLiteral("--"));
    QTest::newRow("display lit colour") << make<SegmentDisplay>() << QByteArray("segmentLitColor")
                                        << QVariant(QColor(0, 128, 0)) << QVariant(QColor(0, 128, 0));
    QTest::newRow("display unlit colour") << make<SegmentDisplay>() << QByteArray("segmentUnlitColor")
                                          << QVariant(QColor(1, 2, 3)) << QVariant(QColor(1, 2, 3));
    QTest::newRow("led status") << make<StatusLed>() << QByteArray("status") << QVariant(true) << QVariant(true);
    QTest::newRow("led colour on") << make<StatusLed>() << QByteArray("colorOn") << QVariant(QColor(1, 2, 3))
                                   << QVariant(QColor(1, 2, 3));
    QTest::newRow("led colour off") << make<StatusLed>() << QByteArray("colorOff") << QVariant(QColor(160, 160, 164))
                                    << QVariant(QColor(160, 160, 164));
    QTest::newRow("spin min as double") << make<SpinEdit>() << QByteArray("minValue") << QVariant(-5.0)
                                        << QVariant(-5.0);
    QTest::newRow("spin max as int") << make<SpinEdit>() << QByteArray("maxValue") << QVariant(50) << QVariant(50.0);
    QTest::newRow("spin value as int") << make<SpinEdit>() << QByteArray("value") << QVariant(10) << QVariant(10.0);
}

void FormPropertiesTest::propertiesAreSetByName()
{
    QFETCH(WidgetFactory, create);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, given);
    QFETCH(QVariant, readBack);

    const std::unique_ptr<QWidget> widget = create();
    QVERIFY(widget->metaObject()->indexOfProperty(name.constData()) >= 0);
    QVERIFY(widget->setProperty(name.constData(), given));
    QCOMPARE(widget->property(name.constData()), readBack);
}

QTEST_MAIN(FormPropertiesTest)
#include "form_properties_test.moc"
