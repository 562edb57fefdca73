// The poll cycle against the simulated sensor through the real link and
// worker. Ticks are made by calling MainTimerTimer. Where a test must see
// the queues as the tick left them, it holds DeviceLock, which keeps the
// worker out for as long (the lock is re-entrant, so the tick still runs).

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "auto_lock.h"
#include "form_rig.h"
#include "monitor_core.h"
#include "reading_history.h"
#include "test_application.h"

namespace {
const QString kDashes = QStringLiteral("--");
const QString kNoLinkTip = QStringLiteral("Нет связи с датчиком");
const QString kNoSensorTip = QStringLiteral("Датчик не подключён");
#ifdef _WIN32
const QString kNoAccessTip = QStringLiteral("Нет доступа к датчику: закройте программы, которые его заняли");
#else
const QString kNoAccessTip = QStringLiteral("Нет доступа к датчику: установите правило udev 70-sotra-sens.rules");
#endif
const QString kUnusableTip = QStringLiteral("Датчик не поддерживается: неверная длина отчёта");

enum class Setup { NoLink, NoSensor, AccessDenied, ShortReports, Held };

// Brings the rig into the given state; false when it did not get there.
bool Arrange(FormRig& rig, Setup setup)
{
    if (setup == Setup::NoLink)
        return true;
    rig.Form->FormShow();
    switch (setup) {
    case Setup::NoLink:
    case Setup::NoSensor: return true;
    case Setup::AccessDenied:
        rig.Backend.DenyOpen(rig.Sensor->Info().Path, "Permission denied");
        rig.Backend.Plug(rig.Sensor);
        return QTest::qWaitFor([&rig] { return rig.Link()->Status().Availability == SensorAvailability::NoAccess; });
    case Setup::ShortReports:
        rig.Sensor->SetFeatureReportByteLength(20);
        return rig.PlugAndWaitHeld() &&
            QTest::qWaitFor([&rig] { return rig.Link()->Status().Availability == SensorAvailability::Unusable; });
    case Setup::Held: return rig.PlugAndWaitHeld();
    }
    return false;
}

std::vector<std::uint8_t> Bytes(const sBaseCmd& record, std::size_t from, std::size_t to)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = from; k <= to; ++k)
        bytes.push_back(record[k]);
    return bytes;
}

void ShowAReading(TMainForm& form)
{
    form.TempDisp->setText(QStringLiteral("22"));
    form.HumDisp->setText(QStringLiteral("45"));
    // The sensor counts as read once the core has a reading of it.
    form.Monitor().Reading("usb-1-1.4", TimedReading{form.HistoryClock(), ReportFields{45, 22}});
}
} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(ReportFields)

class PollCycleTest : public QObject {
    Q_OBJECT

private slots:
    void connectionDisplay_data();
    void connectionDisplay();
    void statusReportIsShown_data();
    void statusReportIsShown();
    void otherRecordsAreOnlyLogged();
    void aLateReplyIsNotKeptBesideTheNext();
    void changeIsMarked_data();
    void changeIsMarked();
    void markedChangeIsSentOnceWithAllSettings_data();
    void markedChangeIsSentOnceWithAllSettings();
    void wheelOverTheWindowSendsNothing();
    void oneStatusRequestAtATime();
    void changeMarkedWhileAwayIsSentWhenHeldAgain();
    void nestedTickOnlyUpdatesTheConnectionDisplay();
    void readingsAndSettingsEndToEnd();
    void ticksKeepTheirPaceWhileAccessIsPending();
};

void PollCycleTest::connectionDisplay_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("no link") << Setup::NoLink << false << kNoLinkTip;
    QTest::newRow("no sensor") << Setup::NoSensor << false << kNoSensorTip;
    QTest::newRow("access denied") << Setup::AccessDenied << false << kNoAccessTip;
    QTest::newRow("reports too short") << Setup::ShortReports << true << kUnusableTip;
    QTest::newRow("held") << Setup::Held << true << QString();
}

void PollCycleTest::connectionDisplay()
{
    QFETCH(Setup, setup);
    QFETCH(bool, connected);
    QFETCH(QString, tooltip);

    FormRig rig;
    QVERIFY(Arrange(rig, setup));
    TMainForm& form = *rig.Form;
    ShowAReading(form);
    form.LevelOutLED->setStatus(true);
    form.SettingsGB->setEnabled(!connected);

    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->toolTip(), tooltip);
    QCOMPARE(form.HumDisp->toolTip(), tooltip);
    QCOMPARE(form.SettingsGB->isEnabled(), connected);
    if (connected) {
        QVERIFY(form.TempDisp->text() != kDashes);
        return;
    }
    QVERIFY(form.LevelOutLED->status()); // the LED keeps what it shows
    QCOMPARE(form.TempDisp->text(), kDashes);
    QCOMPARE(form.HumDisp->text(), kDashes);
    if (rig.Link())
        QCOMPARE(rig.Link()->OutQueue().Count.load(), 0);
}

void PollCycleTest::statusReportIsShown_data()
{
    QTest::addColumn<ReportFields>("report");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("hum");
    QTest::addColumn<bool>("levelOut");
    QTest::addColumn<std::vector<double>>("edits"); // Toffs, DispTime, Ton, Toff, Hon, Hoff
    QTest::addColumn<bool>("actLevel");

    QTest::newRow("typical") << ReportFields{45, 22, 2, 25, 23, 60, 55, 1, 1, 7} << "22"
                             << "45" << true << std::vector<double>{2, 7, 25, 23, 60, 55} << true;
    QTest::newRow("negative offset, short and long numbers")
        << ReportFields{5, 200, -5, 0, 50, 99, 0, false, false, 10} << "20"
        << "5 " << false << std::vector<double>{-5, 10, 0, 50, 99, 0} << false;
    QTest::newRow("values beyond the ranges") << ReportFields{0, 0, -128, 255, 60, 255, 100, true, true, 0} << "0 "
                                              << "0 " << true << std::vector<double>{-5, 1, 50, 50, 99, 99} << true;
}

void PollCycleTest::statusReportIsShown()
{
    QFETCH(ReportFields, report);
    QFETCH(QString, temp);
    QFETCH(QString, hum);
    QFETCH(bool, levelOut);
    QFETCH(std::vector<double>, edits);
    QFETCH(bool, actLevel);

    FormRig rig;
    QVERIFY(Arrange(rig, Setup::Held));
    TMainForm& form = *rig.Form;
    MAutoLock holdWorker(rig.Link()->DeviceLock());
    rig.PutReport(MakeStatusReport(report));
    rig.Log.Clear();

    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->text(), temp);
    QCOMPARE(form.HumDisp->text(), hum);
    QCOMPARE(form.LevelOutLED->status(), levelOut);
    const std::vector<double> shown{form.ToffsEdit->value(), form.DispTimeEdit->value(), form.TonEdit->value(),
        form.ToffEdit->value(), form.HonEdit->value(), form.HoffEdit->value()};
    QCOMPARE(shown, edits);
    QCOMPARE(form.ActLevelCB->isChecked(), actLevel);
    QVERIFY(!form.SettingsDirty); // showing a report marks nothing

    const std::vector<LogLine> lines = rig.Log.Lines();
    QCOMPARE(lines.size(), std::size_t{1});
    QCOMPARE(lines[0].Text, std::string("Processing In ComID = 2"));
    QCOMPARE(lines[0].Level, kLogInfo);
    QVERIFY(lines[0].Source == LogSource::Window);
}

void PollCycleTest::otherRecordsAreOnlyLogged()
{
    FormRig rig;
    QVERIFY(Arrange(rig, Setup::Held));
    TMainForm& form = *rig.Form;
    MAutoLock holdWorker(rig.Link()->DeviceLock());
    rig.PutReport(MakeStatusReport(ReportFields{}, 7));

    form.MainTimerTimer();
    QCOMPARE(rig.Log.Count("Processing In ComID = 7"), 1);
    QCOMPARE(rig.Link()->InQueue().Count.load(), 0);
    QCOMPARE(form.TempDisp->text(), kDashes);
    QCOMPARE(form.TonEdit->value(), 10.0);
}

void PollCycleTest::aLateReplyIsNotKeptBesideTheNext()
{
    // Last tick's reply came after it, and this tick's is there as well:
    // one reading for the tick, the newest, as the minutes count them.
    FormRig rig;
    QVERIFY(Arrange(rig, Setup::Held));
    TMainForm& form = *rig.Form;
    std::int64_t now = 1'773'480'360'000;
    form.HistoryClock = [&now] { return now; };
    MAutoLock holdWorker(rig.Link()->DeviceLock());
    rig.Link()->InQueue().Clear();
    for (const std::uint8_t temp : {std::uint8_t{23}, std::uint8_t{24}}) {
        sBaseCmd* slot = rig.Link()->InQueue().Push();
        QVERIFY(slot);
        *slot = MakeStatusReport(ReportFields{47, temp, -1, 26, 21, 64, 52, true, true, 8});
    }
    const std::size_t before = form.Monitor().Session().Size();

    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->text(), QStringLiteral("24"));
    const ReadingHistory::Range kept = form.Monitor().Session().Between(0, now);
    QCOMPARE(form.Monitor().Session().Size(), before + 1);
    QCOMPARE(int{(kept.End - 1)->Report.Temp}, 24);
    QCOMPARE(rig.Link()->InQueue().Count.load(), 0);
}

void PollCycleTest::changeIsMarked_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("readingShown");
    QTest::addColumn<bool>("marked");

    QTest::newRow("step up") << "up on TonEdit" << true << true;
    QTest::newRow("step down by wheel") << "wheel down on HoffEdit" << true << true;
    QTest::newRow("wheel over an edit not picked") << "wheel down over HoffEdit" << true << false;
    QTest::newRow("step at the limit") << "up on ToffEdit" << true << true; // ToffEdit stands at 50
    QTest::newRow("step without a reading") << "up on TonEdit" << false << false;
    QTest::newRow("left click on the box") << "left click" << true << true;
    QTest::newRow("right click on the box") << "right click" << true << true;
    QTest::newRow("click on the box without a reading") << "left click" << false << false;
    QTest::newRow("Space on the box") << "space" << true << false;
    QTest::newRow("values from code") << "from code" << true << false;
}

void PollCycleTest::changeIsMarked()
{
    QFETCH(QString, action);
    QFETCH(bool, readingShown);
    QFETCH(bool, marked);

    FormRig rig;
    TMainForm& form = *rig.Form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (readingShown)
        ShowAReading(form);
    const bool checked = form.ActLevelCB->isChecked();

    if (action == QLatin1String("up on TonEdit")) {
        QTest::keyClick(form.TonEdit, Qt::Key_Up);
        QCOMPARE(form.TonEdit->value(), 11.0);
    } else if (action == QLatin1String("up on ToffEdit")) {
        QTest::keyClick(form.ToffEdit, Qt::Key_Up);
        QCOMPARE(form.ToffEdit->value(), 50.0);
    } else if (action.startsWith(QLatin1String("wheel down"))) {
        // The wheel steps the edit the user picked, and only that.
        const bool picked = action == QLatin1String("wheel down on HoffEdit");
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        if (picked)
            form.HoffEdit->setFocus();
        const QPointF centre = QRectF(form.HoffEdit->rect()).center();
        QWheelEvent wheel(centre, form.HoffEdit->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.HoffEdit, &wheel);
        QCOMPARE(form.HoffEdit->value(), picked ? 89.0 : 90.0);
    } else if (action == QLatin1String("left click")) {
        QTest::mouseClick(form.ActLevelCB, Qt::LeftButton);
        QCOMPARE(form.ActLevelCB->isChecked(), !checked);
    } else if (action == QLatin1String("right click")) {
        QTest::mouseClick(form.ActLevelCB, Qt::RightButton);
        QCOMPARE(form.ActLevelCB->isChecked(), checked);
    } else if (action == QLatin1String("space")) {
        form.ActLevelCB->setFocus();
        QTest::keyClick(form.ActLevelCB, Qt::Key_Space);
        QCOMPARE(form.ActLevelCB->isChecked(), !checked);
    } else if (action == QLatin1String("from code")) {
        form.TonEdit->setValue(20);
        form.ActLevelCB->setChecked(!checked);
    } else {
        QFAIL("unknown action");
    }
    QCOMPARE(form.SettingsDirty, marked);
}

void PollCycleTest::markedChangeIsSentOnceWithAllSettings_data()
{
    QTest::addColumn<std::vector<double>>("edits"); // Toffs, DispTime, Ton, Toff, Hon, Hoff
    QTest::addColumn<bool>("actLevel");
    QTest::addColumn<std::vector<std::uint8_t>>("sent"); // bytes 0..7 of the command

    QTest::newRow("as at start") << std::vector<double>{0, 5, 10, 50, 10, 90} << true
                                 << std::vector<std::uint8_t>{3, 10, 50, 0, 10, 90, 1, 5};
    QTest::newRow("negative offset, limits, inactive") << std::vector<double>{-5, 10, 0, 50, 99, 0} << false
                                                       << std::vector<std::uint8_t>{3, 0, 50, 0xFB, 99, 0, 0, 10};
}

void PollCycleTest::markedChangeIsSentOnceWithAllSettings()
{
    QFETCH(std::vector<double>, edits);
    QFETCH(bool, actLevel);
    QFETCH(std::vector<std::uint8_t>, sent);

    FormRig rig;
    QVERIFY(Arrange(rig, Setup::Held));
    TMainForm& form = *rig.Form;
    ShowAReading(form);
    MAutoLock holdWorker(rig.Link()->DeviceLock());
    rig.Link()->OutQueue().Clear();

    // Several changes between two ticks.
    form.ToffsEdit->setValue(edits[0]);
    form.DispTimeEdit->setValue(edits[1]);
    form.ToffsEditClick();
    form.TonEdit->setValue(edits[2]);
    form.ToffEdit->setValue(edits[3]);
    form.HonEdit->setValue(edits[4]);
    form.HoffEdit->setValue(edits[5]);
    form.ActLevelCB->setChecked(actLevel);
    form.ActLevelCBMouseUp(Qt::LeftButton, Qt::NoModifier, QPoint());
    // A report read before the change, which must not be shown.
    rig.PutReport(MakeStatusReport(ReportFields{45, 33, 1, 1, 1, 1, 1, 1, 1, 1}));

    form.MainTimerTimer();
    std::vector<sBaseCmd> commands = rig.PendingCommands();
    QCOMPARE(commands.size(), std::size_t{1});
    QCOMPARE(Bytes(commands[0], 0, 7), sent);
    QCOMPARE(Bytes(commands[0], 8, 30), std::vector<std::uint8_t>(23, 0));
    QCOMPARE(commands[0].Marker, sBaseCmd::kMarker);
    QCOMPARE(rig.Link()->InQueue().Count.load(), 0);
    QCOMPARE(form.TempDisp->text(), QStringLiteral("22"));
    QVERIFY(!form.SettingsDirty);

    form.MainTimerTimer(); // nothing more while the command waits
    QCOMPARE(rig.PendingCommands().size(), std::size_t{1});
}

void PollCycleTest::wheelOverTheWindowSendsNothing()
{
    FormRig rig;
    QVERIFY(Arrange(rig, Setup::Held));
    TMainForm& form = *rig.Form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ShowAReading(form);
    MAutoLock holdWorker(rig.Link()->DeviceLock());
    rig.Link()->OutQueue().Clear();

    // Five notches over each edit, delivered as Qt delivers the wheel: to
    // the control under the cursor, focused or not, then to its parents
    // while none takes it. None is picked (the window focused its first on
    // its own).
    const auto turn = [&form](SpinEdit* edit) {
        const QPoint at = edit->mapTo(&form, edit->rect().center());
        for (int notch = 0; notch < 5; ++notch) {
            for (QWidget* w = form.childAt(at); w; w = w == &form ? nullptr : w->parentWidget()) {
                const QPointF local(w->mapFrom(&form, at));
                QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
                QApplication::sendEvent(w, &wheel);
                if (wheel.isAccepted())
                    break;
            }
        }
    };
    const std::vector<SpinEdit*> edits{
        form.ToffsEdit, form.DispTimeEdit, form.TonEdit, form.ToffEdit, form.HonEdit, form.HoffEdit};
    std::vector<double> before;
    for (SpinEdit* edit : edits)
        before.push_back(edit->value());
    for (SpinEdit* edit : edits)
        turn(edit);
    std::vector<double> after;
    for (SpinEdit* edit : edits)
        after.push_back(edit->value());
    QCOMPARE(after, before);
    QVERIFY(!form.SettingsDirty);
    form.MainTimerTimer();
    std::vector<sBaseCmd> commands = rig.PendingCommands();
    QCOMPARE(commands.size(), std::size_t{1});
    QCOMPARE(commands[0].ComID, kComStatus);

    // Clicked into, the edit steps with the wheel and the change goes out.
    QTest::mouseClick(form.HonEdit->findChild<QLineEdit*>(), Qt::LeftButton);
    turn(form.HonEdit);
    QCOMPARE(form.HonEdit->value(), before[4] + 5);
    QVERIFY(form.SettingsDirty);
    form.MainTimerTimer();
    commands = rig.PendingCommands();
    const auto sent =
        std::find_if(commands.begin(), commands.end(), [](const sBaseCmd& c) { return c.ComID == kComSettings; });
    QVERIFY(sent != commands.end());
    QCOMPARE(int{(*sent)[4]}, int(before[4]) + 5); // Hon
}

void PollCycleTest::oneStatusRequestAtATime()
{
    FormRig rig;
    QVERIFY(Arrange(rig, Setup::Held));
    TMainForm& form = *rig.Form;
    ShowAReading(form);
    MAutoLock holdWorker(rig.Link()->DeviceLock());
    rig.Link()->OutQueue().Clear();

    form.MainTimerTimer();
    std::vector<sBaseCmd> commands = rig.PendingCommands();
    QCOMPARE(commands.size(), std::size_t{1});
    QCOMPARE(commands[0].ComID, kComStatus);
    QCOMPARE(Bytes(commands[0], 1, 30), std::vector<std::uint8_t>(30, 0));
    QCOMPARE(commands[0].Marker, sBaseCmd::kMarker);

    form.MainTimerTimer();
    QCOMPARE(rig.PendingCommands().size(), std::size_t{1});

    form.ToffsEditClick();
    form.MainTimerTimer(); // a settings command is queued anyway
    commands = rig.PendingCommands();
    QCOMPARE(commands.size(), std::size_t{2});
    QCOMPARE(commands[0].ComID, kComStatus);
    QCOMPARE(commands[1].ComID, kComSettings);
}

void PollCycleTest::changeMarkedWhileAwayIsSentWhenHeldAgain()
{
    FormRig rig;
    QVERIFY(Arrange(rig, Setup::Held));
    TMainForm& form = *rig.Form;
    form.MainTimerTimer();
    QVERIFY(rig.WaitForReport());
    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->text(), QStringLiteral("22"));

    QTest::keyClick(form.DispTimeEdit, Qt::Key_Up);
    QVERIFY(form.SettingsDirty);
    QVERIFY(rig.UnplugAndWaitGone());
    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->text(), kDashes);
    QVERIFY(!form.SettingsGB->isEnabled());
    QVERIFY(form.SettingsDirty);

    QVERIFY(rig.PlugAndWaitHeld());
    form.MainTimerTimer();
    QVERIFY(!form.SettingsDirty);
    QTRY_COMPARE(rig.Sensor->State().DispTime, std::uint8_t{6});
}

void PollCycleTest::nestedTickOnlyUpdatesTheConnectionDisplay()
{
    FormRig rig;
    QVERIFY(Arrange(rig, Setup::Held));
    TMainForm& form = *rig.Form;
    ShowAReading(form);
    MAutoLock holdWorker(rig.Link()->DeviceLock());
    rig.Link()->OutQueue().Clear();
    rig.PutReport(MakeStatusReport(ReportFields{45, 33}));

    bool nestedRan = false;
    // Dispatched by the outer tick's processEvents, as a timer falling due
    // meanwhile would be.
    QMetaObject::invokeMethod(
        &form,
        [&] {
            nestedRan = true;
            QVERIFY(form.InTimer);
            form.ToffsEditClick();
            rig.PutReport(MakeStatusReport(ReportFields{45, 44}));
            form.SettingsGB->setEnabled(false);
            form.MainTimerTimer();
            QVERIFY(form.SettingsGB->isEnabled());
        },
        Qt::QueuedConnection);
    form.MainTimerTimer();

    QVERIFY(nestedRan);
    QVERIFY(!form.InTimer);
    QCOMPARE(form.TempDisp->text(), QStringLiteral("33")); // the outer tick's report only
    QVERIFY(form.SettingsDirty); // marked, not sent
    std::vector<sBaseCmd> commands = rig.PendingCommands();
    QCOMPARE(commands.size(), std::size_t{1});
    QCOMPARE(commands[0].ComID, kComStatus);
    QCOMPARE(rig.Link()->InQueue().Count.load(), 1);

    form.MainTimerTimer(); // the next tick sends the change
    commands = rig.PendingCommands();
    QCOMPARE(commands.size(), std::size_t{2});
    QCOMPARE(commands[1].ComID, kComSettings);
}

void PollCycleTest::readingsAndSettingsEndToEnd()
{
    FormRig rig;
    SensorState state = rig.Sensor->State();
    state.Temp = 27;
    state.Hum = 61;
    state.Toffs = -2;
    state.Ton = 25;
    state.Toff = 23;
    rig.Sensor->SetState(state);
    QVERIFY(Arrange(rig, Setup::Held));
    TMainForm& form = *rig.Form;

    // Within two ticks the window shows what the sensor reports.
    form.MainTimerTimer();
    QVERIFY(rig.WaitForReport());
    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->text(), QStringLiteral("27"));
    QCOMPARE(form.HumDisp->text(), QStringLiteral("61"));
    QCOMPARE(form.ToffsEdit->value(), -2.0);
    QCOMPARE(form.TonEdit->value(), 25.0);
    QCOMPARE(form.LevelOutLED->status(), rig.Sensor->State().LevelOut != 0);
    QVERIFY(form.TempDisp->toolTip().isEmpty());

    // A step goes to the sensor, which then reports it back.
    QTest::keyClick(form.TonEdit, Qt::Key_Up);
    form.MainTimerTimer();
    QTRY_COMPARE(rig.Sensor->State().Ton, std::uint8_t{26});
    form.TonEdit->setValue(0); // only the sensor's report can put 26 back
    // The worker may have read one report between the tick and sending the
    // command, which still carries the old value; the next one has the new.
    for (int tick = 0; tick < 2 && form.TonEdit->value() != 26.0; ++tick) {
        QVERIFY(rig.WaitForReport());
        form.MainTimerTimer();
    }
    QCOMPARE(form.TonEdit->value(), 26.0);
    QVERIFY(!form.SettingsDirty);
}

// A sensor whose node waits for its udev rule: the controller tries it again
// from the event loop while the window's timer keeps ticking each second,
// and the sensor is held once the rule has run. The real timer runs here,
// since its pace is what is checked.
void PollCycleTest::ticksKeepTheirPaceWhileAccessIsPending()
{
    constexpr qint64 kTickMs = 1000;
    FormRig rig;
    TMainForm& form = *rig.Form;
    form.FormShow();
    QElapsedTimer clock;
    std::vector<qint64> ticks;
    connect(form.MainTimer, &QTimer::timeout, &form, [&] { ticks.push_back(clock.elapsed()); });
    rig.Backend.DenyOpenForNow(rig.Sensor->Info().Path, "Permission denied");
    rig.Backend.Plug(rig.Sensor);
    clock.start();
    ticks.push_back(0);
    form.MainTimer->start();

    QVERIFY(QTest::qWaitFor([&ticks] { return ticks.size() >= 3; }, 4 * kTickMs));
    QVERIFY(!rig.Link()->IsConnected());
    QCOMPARE(form.TempDisp->toolTip(), kNoSensorTip); // not "no access" while the rule may still run
    rig.Backend.DenyOpen(rig.Sensor->Info().Path, ""); // the rule has run
    QVERIFY(QTest::qWaitFor([&rig] { return rig.Link()->IsConnected(); }, 2 * kTickMs));
    QVERIFY(QTest::qWaitFor([&ticks] { return ticks.size() >= 4; }, 2 * kTickMs));
    form.MainTimer->stop();

    // A UI thread held up by a retry would stretch a gap to 2 s and more.
    // The bound leaves room for a loaded machine (sanitizers, Wine); a late
    // tick is followed by a shorter gap, as the timer keeps its schedule.
    for (std::size_t k = 1; k < ticks.size(); ++k) {
        const qint64 gap = ticks[k] - ticks[k - 1];
        QVERIFY2(gap <= kTickMs * 19 / 10,
            qPrintable(QStringLiteral("tick %1 came %2 ms after the one before").arg(k).arg(gap)));
    }
    QVERIFY(rig.Log.Lines(LogSource::Hid).empty()); // no refusal was final
    QCOMPARE(form.TempDisp->toolTip(), QString());
}

SOTRA_WINDOW_TEST_MAIN(PollCycleTest)
#include "poll_cycle_test.moc"
