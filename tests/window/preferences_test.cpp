// What the window keeps of the user's own settings, written through the
// sensor settings dialog and read back the way the program's next start
// reads it: from the settings file on disk into a new window, its alarm
// watcher, its tray icon and the dialog opened again, field by field; and
// what the "start at login" box shows and does in the monitor and the demo.

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alarm_watcher.h"
#include "form_rig.h"
#include "login_start.h"
#include "main_form.h"
#include "sensor_preferences.h"
#include "sensor_settings_dialog.h"
#include "test_application.h"
#include "tray_icon.h"

namespace {
constexpr std::int64_t kNowMs = 1'766'012'345'678; // away from zero

// Everything the dialog keeps.
struct Kept {
    QString Name;
    AlarmSettings Alarms;
    bool KeepInTray = false;
    bool LoginStart = false;
};

// Two rounds, every number distinct from the others and from its default,
// the switches the other way round in the second: a value not saved keeps
// the first round's, and two keys swapped show in one round or the other.
Kept FirstRound()
{
    Kept k;
    k.Name = QStringLiteral("Погреб №2");
    k.Alarms = {true, 31, false, 4, true, 77, false, 23, 17, true, 45, false, 95};
    k.KeepInTray = true;
    k.LoginStart = true;
    return k;
}

Kept SecondRound()
{
    Kept k;
    k.Name = QStringLiteral("Теплица");
    k.Alarms = {false, 36, true, 8, false, 81, true, 19, 240, false, 600, true, 1200};
    k.KeepInTray = false;
    k.LoginStart = false;
    return k;
}

// The fields one by one, with their names for the failure message.
struct Field {
    const char* Name;
    std::function<QVariant(const Kept&)> Of;
};

const std::vector<Field>& Fields()
{
    static const std::vector<Field> fields{
        {"name", [](const Kept& k) { return QVariant(k.Name); }},
        {"temperature above on", [](const Kept& k) { return QVariant(k.Alarms.TempAboveOn); }},
        {"temperature above", [](const Kept& k) { return QVariant(k.Alarms.TempAbove); }},
        {"temperature below on", [](const Kept& k) { return QVariant(k.Alarms.TempBelowOn); }},
        {"temperature below", [](const Kept& k) { return QVariant(k.Alarms.TempBelow); }},
        {"humidity above on", [](const Kept& k) { return QVariant(k.Alarms.HumAboveOn); }},
        {"humidity above", [](const Kept& k) { return QVariant(k.Alarms.HumAbove); }},
        {"humidity below on", [](const Kept& k) { return QVariant(k.Alarms.HumBelowOn); }},
        {"humidity below", [](const Kept& k) { return QVariant(k.Alarms.HumBelow); }},
        {"delay", [](const Kept& k) { return QVariant(k.Alarms.DelayS); }},
        {"no readings on", [](const Kept& k) { return QVariant(k.Alarms.LostOn); }},
        {"no readings after", [](const Kept& k) { return QVariant(k.Alarms.LostAfterS); }},
        {"output on", [](const Kept& k) { return QVariant(k.Alarms.OutputOn); }},
        {"output after", [](const Kept& k) { return QVariant(k.Alarms.OutputAfterMin); }},
        {"keep in tray", [](const Kept& k) { return QVariant(k.KeepInTray); }},
        {"start at login", [](const Kept& k) { return QVariant(k.LoginStart); }},
    };
    return fields;
}

// Each field that differs, as "field: expected → got".
QStringList Differences(const Kept& expected, const Kept& got, const QString& where)
{
    QStringList out;
    for (const Field& field : Fields()) {
        if (field.Of(expected) != field.Of(got)) {
            out << QStringLiteral("%1 (%2): %3 → %4")
                       .arg(QLatin1String(field.Name), where, field.Of(expected).toString(), field.Of(got).toString());
        }
    }
    return out;
}

// What the dialog shows.
Kept Shown(const SensorSettingsDialog& d)
{
    Kept k;
    k.Name = d.NameEdit->text();
    k.Alarms = {d.TempAboveCB->isChecked(), d.TempAboveEdit->value(), d.TempBelowCB->isChecked(),
        d.TempBelowEdit->value(), d.HumAboveCB->isChecked(), d.HumAboveEdit->value(), d.HumBelowCB->isChecked(),
        d.HumBelowEdit->value(), d.DelayEdit->value(), d.LostCB->isChecked(), d.LostEdit->value(),
        d.OutputCB->isChecked(), d.OutputEdit->value()};
    k.KeepInTray = d.KeepInTrayCB->isChecked();
    k.LoginStart = d.LoginStartCB->isChecked();
    return k;
}

// As a user does: a box clicked where it differs (a greyed one takes no
// click), a number typed over the old one.
void Fill(SensorSettingsDialog& d, const Kept& k)
{
    // QTest::keyClicks types Latin-1 only: the name's letters as key events
    // of their own.
    d.NameEdit->selectAll();
    for (const QChar c : k.Name) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(d.NameEdit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(d.NameEdit, &release);
    }
    const auto tick = [](QCheckBox* box, bool on) {
        if (box->isChecked() != on)
            box->click();
    };
    const auto type = [](QSpinBox* spin, int value) {
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
    };
    const AlarmSettings& a = k.Alarms;
    tick(d.TempAboveCB, a.TempAboveOn);
    type(d.TempAboveEdit, a.TempAbove);
    tick(d.TempBelowCB, a.TempBelowOn);
    type(d.TempBelowEdit, a.TempBelow);
    tick(d.HumAboveCB, a.HumAboveOn);
    type(d.HumAboveEdit, a.HumAbove);
    tick(d.HumBelowCB, a.HumBelowOn);
    type(d.HumBelowEdit, a.HumBelow);
    type(d.DelayEdit, a.DelayS);
    tick(d.LostCB, a.LostOn);
    type(d.LostEdit, a.LostAfterS);
    tick(d.OutputCB, a.OutputOn);
    type(d.OutputEdit, a.OutputAfterMin);
    tick(d.KeepInTrayCB, k.KeepInTray);
    tick(d.LoginStartCB, k.LoginStart);
}

// Runs `act` on the sensor settings dialog the form opens, as the displays'
// menu opens it (modal); a warning it puts up is closed and kept in `told`.
// False when no dialog came up.
bool WithFormsDialog(TMainForm& form, const std::function<void(SensorSettingsDialog&)>& act, QStringList& told)
{
    bool found = false;
    QTimer::singleShot(0, &form, [&] {
        auto* dialog = qobject_cast<SensorSettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            }
            return;
        }
        found = true;
        // Warnings come up from inside OK's click.
        auto* closer = new QTimer(dialog);
        QObject::connect(closer, &QTimer::timeout, dialog, [&told] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told << box->text();
                box->reject();
            }
        });
        closer->start(10);
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    form.ShowSensorSettings();
    return found;
}

void PressOk(SensorSettingsDialog& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// The start at login as it stands (null: none), and one put there as an
// older version of either program left it (null: taken away).
QByteArray EntryNow()
{
#ifdef _WIN32
    const QSettings run(LoginStart::Location().section(QLatin1Char('\\'), 0, -2), QSettings::NativeFormat);
    const QVariant value = run.value(LoginStart::Location().section(QLatin1Char('\\'), -1));
    return value.isValid() ? value.toString().toUtf8() : QByteArray();
#else
    QFile file(LoginStart::Location());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
#endif
}

bool PutEntry(const QByteArray& text)
{
#ifdef _WIN32
    QSettings run(LoginStart::Location().section(QLatin1Char('\\'), 0, -2), QSettings::NativeFormat);
    const QString name = LoginStart::Location().section(QLatin1Char('\\'), -1);
    if (text.isNull())
        run.remove(name);
    else
        run.setValue(name, QString::fromUtf8(text));
    run.sync();
    return run.status() == QSettings::NoError;
#else
    QFile file(LoginStart::Location());
    if (text.isNull())
        return !file.exists() || file.remove();
    return QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly) &&
        file.write(text) == text.size();
#endif
}
} // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void keptForTheNextStart();
    void loginStartBox_data();
    void loginStartBox();
    void wheelScrollsTheDialogNotItsLimits();

private:
    // A window on the simulated sensor with one reading shown, as a start
    // shows it: the sensor's port id is then the dialog's.
    [[nodiscard]] bool Start(FormRig& rig);
    // The settings file as the program left it, read from disk by a start
    // of its own: copied to a folder this process has never read.
    void NextStart();

    QTemporaryDir home_;
    int starts_ = 0;
};

void PreferencesTest::initTestCase()
{
    QVERIFY(home_.isValid());
    // The autostart folder, the data and the settings of this test only;
    // the program's own names, a comma locale.
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("morvena"));
    QCoreApplication::setApplicationName(QStringLiteral("sotra-monitor"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, home_.filePath(QStringLiteral("settings-0")));
    // On with_desktop.sh's desktop the tray comes up beside this test.
    if (qEnvironmentVariableIsSet("SOTRA_TEST_DBUS_LOG"))
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
}

void PreferencesTest::init()
{
    QSettings settings;
    settings.clear();
    settings.sync();
    QVERIFY(PutEntry(QByteArray()));
}

void PreferencesTest::cleanupTestCase()
{
    init();
}

bool PreferencesTest::Start(FormRig& rig)
{
    rig.Form->HistoryClock = [] { return kNowMs; };
    rig.Form->FormShow();
    if (!rig.PlugAndWaitHeld() || !rig.WaitForReport())
        return false;
    rig.Form->MainTimerTimer();
    return !rig.Form->Alarms().LastSensor().empty();
}

void PreferencesTest::NextStart()
{
    const QString before = QSettings().fileName();
    const QString folder = home_.filePath(QStringLiteral("settings-%1").arg(++starts_));
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, folder);
    const QString after = QSettings().fileName();
    QVERIFY(after.startsWith(folder));
    if (QFileInfo::exists(before)) {
        QVERIFY(QDir().mkpath(QFileInfo(after).absolutePath()));
        QVERIFY(QFile::copy(before, after));
    }
}

void PreferencesTest::keptForTheNextStart()
{
    // Without a tray the dialog greys the tray's settings and keeps none of
    // them (with_desktop.sh runs this with one).
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    for (const Kept& round : {FirstRound(), SecondRound()}) {
        Kept written;
        std::string sensor;
        {
            FormRig rig;
            QVERIFY(Start(rig));
            sensor = rig.Form->Alarms().LastSensor();
            QStringList told;
            QVERIFY(WithFormsDialog(
                *rig.Form,
                [&](SensorSettingsDialog& dialog) {
                    Fill(dialog, round);
                    written = Shown(dialog);
                    PressOk(dialog);
                },
                told));
            QCOMPARE(told, QStringList());
        }
        Kept expected = round;
        if (!tray)
            expected.KeepInTray = expected.LoginStart = false;
        const QStringList typed = Differences(expected, written, QStringLiteral("the dialog before OK"));
        QVERIFY2(typed.isEmpty(), qPrintable(typed.join(QStringLiteral("; "))));

        NextStart();
        // The next start's window, its alarms and its tray, the dialog
        // opened again.
        FormRig rig;
        SensorTrayIcon trayIcon(*rig.Form);
        QVERIFY(Start(rig));
        QCOMPARE(rig.Form->Alarms().LastSensor(), sensor);
        Kept read;
        read.Name = trayIcon.ToolTip().section(QLatin1Char('\n'), 0, 0);
        read.Alarms = rig.Form->Alarms().SettingsOf(sensor);
        {
            QSettings settings;
            read.KeepInTray = SensorPreferences::KeepInTray(settings); // what a close asks
        }
        if (tray) {
            QTRY_VERIFY(trayIcon.Shown());
            QCOMPARE(rig.Form->KeepRunningWhenClosed(), read.KeepInTray);
        }
        read.LoginStart = LoginStart::IsOn(QCoreApplication::applicationFilePath());
        Kept reopened;
        QStringList told;
        QVERIFY(WithFormsDialog(
            *rig.Form, [&](SensorSettingsDialog& dialog) { reopened = Shown(dialog); }, told));
        const QStringList lost = Differences(written, read, QStringLiteral("the next start")) +
            Differences(written, reopened, QStringLiteral("the dialog opened again"));
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
    }
}

enum class Entry { None, ThisProgram, Other };
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(LoginStart::Allowed)

void PreferencesTest::loginStartBox_data()
{
    // "This program" is the one the dialog runs in, the monitor or the
    // demo; "other" the other one, whose entry sits in the same place.
    QTest::addColumn<LoginStart::Allowed>("allowed");
    QTest::addColumn<Entry>("before");
    QTest::addColumn<bool>("click");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<Entry>("after");
    QTest::addColumn<Entry>("afterWithoutTray"); // the box greyed unless ticked

    const auto write = LoginStart::Allowed::WriteAndRemove;
    const auto remove = LoginStart::Allowed::RemoveOnly;
    QTest::newRow("monitor, no entry, ticked")
        << write << Entry::None << true << false << Entry::ThisProgram << Entry::None;
    QTest::newRow("monitor, its entry, cleared")
        << write << Entry::ThisProgram << true << true << Entry::None << Entry::None;
    QTest::newRow("monitor, the demo's entry, left")
        << write << Entry::Other << false << false << Entry::Other << Entry::Other;
    QTest::newRow("monitor, the demo's entry, ticked")
        << write << Entry::Other << true << false << Entry::ThisProgram << Entry::Other;
    QTest::newRow("demo, no entry, ticked") << remove << Entry::None << true << false << Entry::None << Entry::None;
    QTest::newRow("demo, the monitor's entry, left")
        << remove << Entry::Other << false << false << Entry::Other << Entry::Other;
    QTest::newRow("demo, the monitor's entry, clicked")
        << remove << Entry::Other << true << false << Entry::Other << Entry::Other;
    QTest::newRow("demo, an older demo's entry, cleared")
        << remove << Entry::ThisProgram << true << true << Entry::None << Entry::None;
}

void PreferencesTest::loginStartBox()
{
    QFETCH(LoginStart::Allowed, allowed);
    QFETCH(Entry, before);
    QFETCH(bool, click);
    QFETCH(bool, shown);
    QFETCH(Entry, after);
    QFETCH(Entry, afterWithoutTray);

    const QString self = QCoreApplication::applicationFilePath();
    const QString other = home_.filePath(QStringLiteral("opt/sotra monitor/sotra-monitor"));
    const auto textOf = [&](Entry entry) {
        return entry == Entry::None ? QByteArray()
                                    : LoginStart::EntryText(entry == Entry::ThisProgram ? self : other).toUtf8();
    };
    QVERIFY(PutEntry(textOf(before)));

    FormRig rig;
    rig.Form->LoginStartAllowed = allowed;
    QStringList told;
    QVERIFY(WithFormsDialog(
        *rig.Form,
        [&](SensorSettingsDialog& dialog) {
            QCOMPARE(dialog.LoginStartCB->isChecked(), shown);
            if (click)
                dialog.LoginStartCB->click();
            PressOk(dialog);
        },
        told));
    QCOMPARE(told, QStringList());
    const Entry expected = QSystemTrayIcon::isSystemTrayAvailable() ? after : afterWithoutTray;
    QCOMPARE(EntryNow(), textOf(expected));
    QCOMPARE(LoginStart::IsOn(self), expected == Entry::ThisProgram);
    // Taking away this program's start leaves the other's entry as it is.
    if (expected == Entry::Other) {
        QCOMPARE(LoginStart::Set(false, self), QString());
        QCOMPARE(EntryNow(), textOf(Entry::Other));
    }
}

SOTRA_WINDOW_TEST_MAIN(PreferencesTest)
// The dialog's groups scroll on a small screen: a wheel turned over them
// changes no number the cursor passes, and steps one the user clicked into.
void PreferencesTest::wheelScrollsTheDialogNotItsLimits()
{
    FormRig rig;
    QVERIFY(Start(rig));
    QStringList told;
    int checked = 0;
    QVERIFY(WithFormsDialog(
        *rig.Form,
        [&](SensorSettingsDialog& dialog) {
            QApplication::setActiveWindow(&dialog);
            for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                box->setChecked(true); // every limit's box enabled
            for (QSpinBox* spin : dialog.findChildren<QSpinBox*>()) {
                if (!spin->isEnabled())
                    continue;
                spin->setValue(spin->minimum() + 1);
                const int before = spin->value();
                const QPoint middle = spin->rect().center();
                for (int notch = 0; notch < 5; ++notch) {
                    QWheelEvent wheel(middle, spin->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(spin, &wheel);
                }
                QCOMPARE(spin->value(), before);
                spin->setFocus(Qt::MouseFocusReason);
                QWheelEvent wheel(middle, spin->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(spin, &wheel);
                QCOMPARE(spin->value(), before + 1);
                ++checked;
            }
        },
        told));
    QVERIFY(checked >= 5);
}

#include "preferences_test.moc"
