// The poll cycle: once a second the window queues one command for the worker
// (the user's changed settings, or else a status request) and shows what the
// sensor reported since the last tick.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QCoreApplication>

#include "auto_lock.h"
#include "base_cmd.h"
#include "log.h"
#include "main_form.h"
#include "usb_link.h"

namespace {
const QString kNoReading = QStringLiteral("--");

// Why there is no reading, with the remedy, for the displays' tooltip.
const QString kNoLinkText = QStringLiteral("Нет связи с датчиком");
const QString kNoSensorText = QStringLiteral("Датчик не подключён");
#ifdef _WIN32
const QString kNoAccessText = QStringLiteral("Нет доступа к датчику: закройте программы, которые его заняли");
#else
const QString kNoAccessText = QStringLiteral("Нет доступа к датчику: установите правило udev 70-sotra-sens.rules");
#endif
const QString kUnusableText = QStringLiteral("Датчик не поддерживается: неверная длина отчёта");

// A setting as the sensor takes it: the control's value truncated toward
// zero, of which the low 8 bits go out (so -5 becomes 0xFB).
std::uint8_t SettingByte(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double whole = std::trunc(std::clamp(value, -2147483648.0, 2147483647.0));
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(whole) & 0xFF);
}

// Clears InTimer however the tick ends: an exception shown by the
// application must not stop the poll cycle for good.
class InTimerScope {
public:
    explicit InTimerScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~InTimerScope() { flag_ = false; }
    InTimerScope(const InTimerScope&) = delete;
    InTimerScope& operator=(const InTimerScope&) = delete;

private:
    bool& flag_;
};
} // namespace

void TMainForm::MainTimerTimer()
{
    ShowNoReadingReason();
    if (!UsbLink_ || !UsbLink_->IsConnected()) {
        TempDisp->setText(kNoReading);
        HumDisp->setText(kNoReading);
        SettingsGB->setEnabled(false);
        return;
    }
    SettingsGB->setEnabled(true);
    if (InTimer)
        return;  // dispatched inside another tick's processEvents
    InTimerScope inTimer(InTimer);

    if (SettingsDirty)
        QueueSettingsCommand();
    else
        QueueStatusRequest();
    ApplyReports();
    // May run a nested tick, or FormClose, which destroys the link: the
    // link is not touched after this.
    QCoreApplication::processEvents();
}

void TMainForm::QueueSettingsCommand()
{
    // Queuing the command and emptying InQueue is one step for the worker:
    // every report found in InQueue afterwards was read after the command.
    MAutoLock lock(UsbLink_->DeviceLock);
    sBaseCmd command;
    command.ComID = kComSettings;
    command[SettingsCommand::Toffs] = SettingByte(ToffsEdit->value());
    command[SettingsCommand::DispTime] = SettingByte(DispTimeEdit->value());
    command[SettingsCommand::Ton] = SettingByte(TonEdit->value());
    command[SettingsCommand::Toff] = SettingByte(ToffEdit->value());
    command[SettingsCommand::Hon] = SettingByte(HonEdit->value());
    command[SettingsCommand::Hoff] = SettingByte(HoffEdit->value());
    command[SettingsCommand::ActLevel] = ActLevelCB->isChecked() ? 1 : 0;

    sBaseCmd* slot = UsbLink_->OutQueue.Push();
    if (!slot)
        return;  // a queue left without slots: the change stays marked
    *slot = command;
    SettingsDirty = false;
    UsbLink_->InQueue.Clear();
}

void TMainForm::QueueStatusRequest()
{
    // One request at a time: it waits in OutQueue until the worker sends it.
    if (UsbLink_->OutQueue.Count != 0)
        return;
    MAutoLock lock(UsbLink_->DeviceLock);
    sBaseCmd* slot = UsbLink_->OutQueue.Push();
    if (!slot)
        return;
    // A whole fresh record, so no stale bytes of an earlier command go out.
    *slot = sBaseCmd();
    slot->ComID = kComStatus;
}

void TMainForm::ApplyReports()
{
    while (UsbLink_ && UsbLink_->InQueue.Count > 0) {
        sBaseCmd record;
        {
            MAutoLock lock(UsbLink_->DeviceLock);
            const sBaseCmd* slot = UsbLink_->InQueue.Pop();
            if (!slot)
                return;
            record = *slot;
        }
        LogMessage(MString(u"Processing In ComID = ") + MString(static_cast<std::int64_t>(record.ComID)), kLogInfo,
                   LogSource::Window);
        if (record.ComID == kComStatus && !SettingsDirty)
            ShowStatusReport(record);
    }
}

void TMainForm::ShowStatusReport(const sBaseCmd& report)
{
    // Setting values and the check state from code raises none of the
    // handled events, so showing a report never marks a change.
    HumDisp->setText(QString::number(report[StatusReport::Hum]));
    TempDisp->setText(QString::number(report[StatusReport::Temp]));
    LevelOutLED->setStatus(report[StatusReport::LevelOut] != 0);
    ToffsEdit->setValue(static_cast<std::int8_t>(report[StatusReport::Toffs]));
    DispTimeEdit->setValue(report[StatusReport::DispTime]);
    TonEdit->setValue(report[StatusReport::Ton]);
    ToffEdit->setValue(report[StatusReport::Toff]);
    HonEdit->setValue(report[StatusReport::Hon]);
    HoffEdit->setValue(report[StatusReport::Hoff]);
    ActLevelCB->setChecked(report[StatusReport::ActLevel] != 0);
}

void TMainForm::ToffsEditClick()
{
    // Without a reading the edits show nothing the sensor holds; the next
    // report puts its values back.
    if (TempDisp->text() != kNoReading)
        SettingsDirty = true;
}

void TMainForm::ActLevelCBMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    ToffsEditClick();
}

QString TMainForm::NoReadingText(const SensorStatus* status)
{
    if (!status)
        return kNoLinkText;
    switch (status->Availability) {
    case SensorAvailability::Held:
        return QString();
    case SensorAvailability::NoSensor:
        return kNoSensorText;
    case SensorAvailability::NoAccess:
        return kNoAccessText;
    case SensorAvailability::Unusable:
        return kUnusableText;
    }
    return kNoSensorText;
}

void TMainForm::ShowNoReadingReason()
{
    QString text;
    if (UsbLink_) {
        const SensorStatus status = UsbLink_->Status();
        text = NoReadingText(&status);
    } else {
        text = NoReadingText(nullptr);
    }
    for (QWidget* display : {static_cast<QWidget*>(TempDisp), static_cast<QWidget*>(HumDisp)}) {
        if (display->toolTip() != text)
            display->setToolTip(text);
    }
}
