/*
 * Builds a scrollable dialog that edits one sensor's name and alarm limits, plus the program-wide
 * tray and login-start choices. The constructor fills the controls from QSettings through
 * SensorPreferences and from LoginStart. Save reads the controls back, stores them, and hands the
 * alarms to the AlarmWatcher with the clock's current time, so they take effect without a restart.
 * accept runs Save, shows any problem it returns, and closes the dialog as accepted either way.
 * With an empty sensor id the sensor and alarm groups are disabled, and Save writes neither.
 */
#include "sensor_settings_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "alarm_watcher.h"
#include "login_start.h"
#include "screen_fit.h"
#include "sensor_preferences.h"
#include "wheel_needs_focus.h"

namespace {
// Because setValue comes after setRange, a stored value outside the range is clamped: a stored
// delay of 5000 s shows as 3600 s.
QSpinBox* Spin(int low, int high, int value, const QString& suffix)
{
    auto* spin = new QSpinBox;
    spin->setRange(low, high);
    spin->setValue(value);
    spin->setSuffix(suffix);
    // The groups scroll: a wheel turned to scroll them changes no limit.
    WheelNeedsFocus::Apply(*spin);
    return spin;
}
} // namespace

// login_ is kept so that Save applies the same limit on writing the login-start entry as the
// constructor applies to the check box.
SensorSettingsDialog::SensorSettingsDialog(AlarmWatcher& alarms, std::string sensor,
    std::function<std::int64_t()> clock, QWidget* parent, LoginStart::Allowed login)
    : QDialog(parent), alarms_(alarms), sensor_(std::move(sensor)), clock_(std::move(clock)), login_(login)
{
    setWindowTitle(QStringLiteral("Настройки датчика"));
    QSettings settings;
    const AlarmSettings a = SensorPreferences::Alarms(settings, sensor_);
    const bool known = !sensor_.empty();

    // The groups scroll where a small screen has no room for them all; the
    // buttons stay under them.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sensorBox = new QGroupBox(known ? QStringLiteral("Датчик %1").arg(QString::fromStdString(sensor_))
                                          : QStringLiteral("Датчик не подключён"));
    auto* sensorForm = new QFormLayout(sensorBox);
    NameEdit = new QLineEdit(SensorPreferences::Name(settings, sensor_));
    NameEdit->setPlaceholderText(QStringLiteral("например, Погреб"));
    sensorForm->addRow(QStringLiteral("Название:"), NameEdit);
    layout->addWidget(sensorBox);

    auto* alarmBox = new QGroupBox(QStringLiteral("Тревоги"));
    auto* grid = new QGridLayout(alarmBox);
    int row = 0;
    // The check box and spin box are taken by reference to the member pointers, so the members
    // that Save and tests use are set here. Each call fills one grid row, with the check box in
    // column 0 and the spin box in column 1.
    const auto addRow = [&](QCheckBox*& check, QSpinBox*& spin, const QString& text, bool on, QSpinBox* made) {
        check = new QCheckBox(text);
        check->setChecked(on);
        spin = made;
        grid->addWidget(check, row, 0);
        grid->addWidget(spin, row, 1);
        ++row;
    };
    addRow(TempAboveCB, TempAboveEdit, QStringLiteral("Температура выше"), a.TempAboveOn,
        Spin(0, 99, a.TempAbove, QStringLiteral(" °C")));
    addRow(TempBelowCB, TempBelowEdit, QStringLiteral("Температура ниже"), a.TempBelowOn,
        Spin(0, 99, a.TempBelow, QStringLiteral(" °C")));
    addRow(HumAboveCB, HumAboveEdit, QStringLiteral("Влажность выше"), a.HumAboveOn,
        Spin(0, 100, a.HumAbove, QStringLiteral(" %")));
    addRow(HumBelowCB, HumBelowEdit, QStringLiteral("Влажность ниже"), a.HumBelowOn,
        Spin(0, 100, a.HumBelow, QStringLiteral(" %")));
    // The delay row has a label instead of a check box, so its value has no on/off switch and is
    // always saved.
    DelayEdit = Spin(0, 3600, a.DelayS, QStringLiteral(" с"));
    grid->addWidget(new QLabel(QStringLiteral("Тревога, если держится")), row, 0);
    grid->addWidget(DelayEdit, row++, 1);
    // No-reading time starts at 5 s, not 0.
    addRow(LostCB, LostEdit, QStringLiteral("Нет показаний дольше"), a.LostOn,
        Spin(5, 3600, a.LostAfterS, QStringLiteral(" с")));
    addRow(OutputCB, OutputEdit, QStringLiteral("Выход LEVEL включён без толку дольше"), a.OutputOn,
        Spin(1, 1440, a.OutputAfterMin, QStringLiteral(" мин")));
    // Disabled groups still show the values read above; Save skips them when the sensor id is
    // empty.
    alarmBox->setEnabled(known);
    layout->addWidget(alarmBox);
    sensorBox->setEnabled(known);

    auto* trayBox = new QGroupBox(QStringLiteral("Трей"));
    auto* trayLayout = new QVBoxLayout(trayBox);
    KeepInTrayCB = new QCheckBox(QStringLiteral("Оставаться в трее при закрытии окна"));
    KeepInTrayCB->setChecked(SensorPreferences::KeepInTray(settings));
    LoginStartCB = new QCheckBox(QStringLiteral("Запускать при входе в систему (в трее)"));
    // The entry is looked up for this executable's own path, so the box reflects whether the
    // running program starts at login.
    LoginStartCB->setChecked(LoginStart::IsOn(QCoreApplication::applicationFilePath()));
    TrayReasonLabel = new QLabel;
    TrayReasonLabel->setWordWrap(true);
    trayLayout->addWidget(KeepInTrayCB);
    trayLayout->addWidget(LoginStartCB);
    trayLayout->addWidget(TrayReasonLabel);
    // Without a tray a hidden window would be a program nobody can reach.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        KeepInTrayCB->setEnabled(false);
        // Enabled only when already checked: the user may untick it to remove the entry, and once
        // it is unticked and disabled Save no longer touches it.
        LoginStartCB->setEnabled(LoginStartCB->isChecked()); // an entry made before may still be removed
        TrayReasonLabel->setText(QStringLiteral("Рабочий стол не предлагает трея (в GNOME его даёт расширение), "
                                                "поэтому программа живёт, пока открыто окно; тревоги приходят "
                                                "уведомлениями."));
    } else {
        TrayReasonLabel->hide();
    }
    // A box that is already checked stays usable, so the user can still remove the entry. An
    // unchecked one is disabled, because ticking it could not be written (see mayWrite in Save).
    if (login_ == LoginStart::Allowed::RemoveOnly && !LoginStartCB->isChecked()) {
        LoginStartCB->setEnabled(false);
        LoginStartCB->setToolTip(QStringLiteral("Демонстрация не запускается при входе: это место монитора "
                                                "(sotra-monitor)"));
    }
    layout->addWidget(trayBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SensorSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SensorSettingsDialog::reject);
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the horizontal bar off, the minimum width reserves room for the vertical scroll bar, so
    // the bar never covers the content's narrowest layout.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    scroll->setMinimumWidth(content->minimumSizeHint().width() + bar);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(scroll);
    outer->addWidget(buttons);
    const QMargins margins = outer->contentsMargins();
    // The wish is the whole content, the scroll bar, the outer margins and spacing, and the
    // buttons. FitOnScreen gets this size, and where the dialog ends up smaller, the scroll area
    // takes up the difference.
    resize(FitOnScreen(*this,
        {content->sizeHint().width() + bar + margins.left() + margins.right(),
            content->sizeHint().height() + outer->spacing() + buttons->sizeHint().height() + margins.top() +
                margins.bottom()}));
}

QString SensorSettingsDialog::Save()
{
    QSettings settings;
    QString problem;
    // The name, the stored alarms and the watcher change only for a known sensor.
    if (!sensor_.empty()) {
        SensorPreferences::SetName(settings, sensor_, NameEdit->text());
        AlarmSettings a;
        a.TempAboveOn = TempAboveCB->isChecked();
        a.TempAbove = TempAboveEdit->value();
        a.TempBelowOn = TempBelowCB->isChecked();
        a.TempBelow = TempBelowEdit->value();
        a.HumAboveOn = HumAboveCB->isChecked();
        a.HumAbove = HumAboveEdit->value();
        a.HumBelowOn = HumBelowCB->isChecked();
        a.HumBelow = HumBelowEdit->value();
        a.DelayS = DelayEdit->value();
        a.LostOn = LostCB->isChecked();
        a.LostAfterS = LostEdit->value();
        a.OutputOn = OutputCB->isChecked();
        a.OutputAfterMin = OutputEdit->value();
        SensorPreferences::SetAlarms(settings, sensor_, a);
        // The watcher gets the same AlarmSettings that was just stored, with clock_() as the
        // moment of the change.
        alarms_.SetAlarms(sensor_, a, clock_());
    }
    // Written only when the box is usable. On a desktop without a tray the stored choice stays as
    // it was.
    if (KeepInTrayCB->isEnabled())
        SensorPreferences::SetKeepInTray(settings, KeepInTrayCB->isChecked());
    const QString program = QCoreApplication::applicationFilePath();
    const bool loginStart = LoginStartCB->isChecked();
    // Turning start-at-login off is always allowed; turning it on is allowed only with
    // WriteAndRemove.
    const bool mayWrite = !loginStart || login_ == LoginStart::Allowed::WriteAndRemove;
    // LoginStart::Set is called only when the wish differs from the current entry. For example,
    // ticked while already on writes nothing.
    if (LoginStartCB->isEnabled() && mayWrite && loginStart != LoginStart::IsOn(program))
        problem = LoginStart::Set(loginStart, program);
    // sync flushes the writes so that status() reports a failed write. A login-start problem wins,
    // because only one message is returned.
    settings.sync();
    if (problem.isEmpty() && settings.status() != QSettings::NoError)
        problem = QStringLiteral("Не удалось сохранить настройки в %1").arg(settings.fileName());
    return problem;
}

void SensorSettingsDialog::accept()
{
    const QString problem = Save();
    if (!problem.isEmpty())
        QMessageBox::warning(this, windowTitle(), problem);
    // Accepted even after a problem, since the alarms have already been handed to the watcher.
    QDialog::accept();
}
