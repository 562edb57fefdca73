#include "segment_display.h"
#include "widget_test_helpers.h"

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QTest>

#include <array>

namespace {

const QColor kLit(200, 20, 60);
const QColor kCream(255, 251, 240);

// The middle of each segment inside a 40 x 60 cell with 6-pixel segments,
// in the order A (top) .. G (middle).
constexpr std::array<QPoint, 7> kSegmentCentres{{
    {20, 3}, // A
    {37, 16}, // B
    {37, 44}, // C
    {20, 57}, // D
    {3, 44}, // E
    {3, 16}, // F
    {20, 30}, // G
}};
constexpr int kCellPitch = 45; // cell width 40 + spacing 5

// Counts paints, to see whether a change reached the screen.
class PaintCounter : public QObject {
public:
    int paints = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class SegmentDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void showsTextOnSegments_data();
    void showsTextOnSegments();
    void sizesItselfToItsDigits();
    void sameTextIsNotRepainted();
    void accessibleNameFollowsText();
};

void SegmentDisplayTest::showsTextOnSegments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("leftLit");
    QTest::addColumn<QString>("rightLit");

    QTest::newRow("dashes") << "--"
                            << "--"
                            << "G"
                            << "G";
    // Every digit once on the left and once on the right.
    QTest::newRow("0 1") << "01"
                         << "01"
                         << "ABCDEF"
                         << "BC";
    QTest::newRow("2 3") << "23"
                         << "23"
                         << "ABDEG"
                         << "ABCDG";
    QTest::newRow("4 5") << "45"
                         << "45"
                         << "BCFG"
                         << "ACDFG";
    QTest::newRow("6 7") << "67"
                         << "67"
                         << "ACDEFG"
                         << "ABC";
    QTest::newRow("8 9") << "89"
                         << "89"
                         << "ABCDEFG"
                         << "ABCDFG";
    QTest::newRow("9 8") << "98"
                         << "98"
                         << "ABCDFG"
                         << "ABCDEFG";
    QTest::newRow("7 6") << "76"
                         << "76"
                         << "ABC"
                         << "ACDEFG";
    QTest::newRow("5 4") << "54"
                         << "54"
                         << "ACDFG"
                         << "BCFG";
    QTest::newRow("3 2") << "32"
                         << "32"
                         << "ABCDG"
                         << "ABDEG";
    QTest::newRow("1 0") << "10"
                         << "10"
                         << "BC"
                         << "ABCDEF";
    QTest::newRow("one digit, right one blank") << "7"
                                                << "7 "
                                                << "ABC"
                                                << "";
    QTest::newRow("three digits, third dropped") << "100"
                                                 << "10"
                                                 << "BC"
                                                 << "ABCDEF";
    QTest::newRow("200 shows 20") << "200"
                                  << "20"
                                  << "ABDEG"
                                  << "ABCDEF";
    QTest::newRow("unknown character is blank") << "x5"
                                                << " 5"
                                                << ""
                                                << "ACDFG";
    QTest::newRow("letter that looks like a digit") << "O0"
                                                    << " 0"
                                                    << ""
                                                    << "ABCDEF";
    QTest::newRow("space") << " -"
                           << " -"
                           << ""
                           << "G";
    QTest::newRow("empty") << ""
                           << "  "
                           << ""
                           << "";
}

void SegmentDisplayTest::showsTextOnSegments()
{
    QFETCH(QString, text);
    QFETCH(QString, readBack);
    QFETCH(QString, leftLit);
    QFETCH(QString, rightLit);

    SegmentDisplay display;
    display.setSegmentLitColor(kLit);
    display.setText(QStringLiteral("88"));
    display.setText(text);
    QCOMPARE(display.text(), readBack);

    qreal ratio = 1;
    const QImage image = widget_test::grabImage(display, &ratio);
    const QColor background = display.palette().color(QPalette::Window);
    const std::array<QString, 2> litPerDigit{leftLit, rightLit};
    for (int digit = 0; digit < 2; ++digit) {
        const int left = digit * kCellPitch;
        for (std::size_t segment = 0; segment < kSegmentCentres.size(); ++segment) {
            const QChar name(u'A' + static_cast<char16_t>(segment));
            const QPoint at = kSegmentCentres[segment] + QPoint(left, 0);
            const QColor expected = litPerDigit[static_cast<std::size_t>(digit)].contains(name) ? kLit : kCream;
            QVERIFY2(widget_test::pixelAt(image, ratio, at.x(), at.y()) == expected,
                qPrintable(QStringLiteral("digit %1 segment %2").arg(digit).arg(name)));
        }
        // Inside the upper and lower loops of the 8, and between the cells:
        // the window's own colour.
        QCOMPARE(widget_test::pixelAt(image, ratio, left + 20, 16), background);
        QCOMPARE(widget_test::pixelAt(image, ratio, left + 20, 44), background);
    }
    QCOMPARE(widget_test::pixelAt(image, ratio, 42, 30), background);
}

void SegmentDisplayTest::sizesItselfToItsDigits()
{
    SegmentDisplay display;
    QCOMPARE(display.sizeHint(), QSize(85, 60));
    QCOMPARE(display.minimumSize(), QSize(85, 60));
    QCOMPARE(display.maximumSize(), QSize(85, 60));
}

void SegmentDisplayTest::sameTextIsNotRepainted()
{
    SegmentDisplay display;
    display.setText(QStringLiteral("--"));
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    PaintCounter counter;
    display.installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;

    display.setText(QStringLiteral("--"));
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    // Text that the digits show the same way is the same text.
    display.setText(QStringLiteral("--7"));
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    display.setText(QStringLiteral("42"));
    QCoreApplication::processEvents();
    QVERIFY(counter.paints > 0);
    QCOMPARE(display.text(), QStringLiteral("42"));
}

void SegmentDisplayTest::accessibleNameFollowsText()
{
    SegmentDisplay display;
    display.setText(QStringLiteral("23"));
    QCOMPARE(display.accessibleName(), QStringLiteral("23"));
    display.setText(QStringLiteral("--"));
    QCOMPARE(display.accessibleName(), QStringLiteral("--"));
}

QTEST_MAIN(SegmentDisplayTest)
#include "segment_display_test.moc"
