// A window program's start: the window's first frame waits for nothing it
// need not show (the tray icon, the history store), and those still come.

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

#include "main_form.h"
#include "run_main_form.h"
#include "simulated_backend.h"
#include "test_application.h"
#include "tray_icon.h"

namespace {
// Calls `first` at the watched window's first paint.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(std::function<void()> first) : first_(std::move(first)) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && first_)
            std::exchange(first_, nullptr)();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> first_;
};
} // namespace

class RunMainFormTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void trayAndStoreComeAfterTheFirstFrame();
};

void RunMainFormTest::initTestCase()
{
    // The settings are the test's own (SOTRA_WINDOW_TEST_MAIN).
    QCoreApplication::setOrganizationName(QStringLiteral("sotra-start-test"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void RunMainFormTest::trayAndStoreComeAfterTheFirstFrame()
{
    SimulatedBackend backend;
    TMainForm* shown = nullptr;
    bool painted = false;
    bool trayAtFirstPaint = false;
    bool afterShownAtFirstPaint = false;
    int afterShownCalls = 0;
    bool trayAfterShown = false;
    int ticksBeforeAfterShown = -1;
    int ticks = 0;
    FirstPaintWatch watch([&] {
        painted = true;
        trayAtFirstPaint = shown->findChild<SensorTrayIcon*>() != nullptr;
        afterShownAtFirstPaint = afterShownCalls > 0;
    });
    const int result = RunMainForm(
        TestApp(), backend,
        [&](TMainForm& form) {
            shown = &form;
            form.installEventFilter(&watch);
            QObject::connect(form.MainTimer, &QTimer::timeout, &form, [&ticks] { ++ticks; });
        },
        false,
        [&](TMainForm& form) {
            ++afterShownCalls;
            trayAfterShown = form.findChild<SensorTrayIcon*>() != nullptr;
            ticksBeforeAfterShown = ticks;
            // The last window closed ends the loop (no tray offscreen).
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        });
    QCOMPARE(result, 0);
    QVERIFY(painted);
    QVERIFY2(!trayAtFirstPaint, "the tray icon was made before the first frame");
    QVERIFY2(!afterShownAtFirstPaint, "the store was opened before the first frame");
    QCOMPARE(afterShownCalls, 1);
    QVERIFY(trayAfterShown);
    // Before the first tick, so that the first reading finds the store open.
    QCOMPARE(ticksBeforeAfterShown, 0);
}

SOTRA_WINDOW_TEST_MAIN(RunMainFormTest)
#include "run_main_form_test.moc"
