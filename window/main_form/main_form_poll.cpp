// The poll cycle: once a second the window queues one command for the worker
// (the user's changed settings, or else a status request) and shows what the
// sensor reported since the last tick.

#include <cstdint>
#include <string>

#include <QCoreApplication>

#include "history_status_text.h"
#include "history_store.h"
#ifdef SOTRA_HISTORY_CHART
#include "history_view.h"
#endif
#include "log.h"
#include "main_form.h"
#include "monitor_core.h"
#include "sensor_id.h"
#include "settings.h"
#include "status_report.h"
#include "timed_reading.h"
#include "usb_link.h"

namespace {
// What the displays show while no sensor is read.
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
    core_->Tick(HistoryClock());
    ShowNoReadingReason();
    if (!UsbLink_ || !UsbLink_->IsConnected()) {
        TempDisp->setText(kNoReading);
        HumDisp->setText(kNoReading);
        SettingsGB->setEnabled(false);
        core_->NotRead(core_->LastSensor(), HistoryClock());
        emit NoReading();
        return;
    }
    SettingsGB->setEnabled(true);
    if (InTimer)
        return; // dispatched inside another tick's processEvents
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

Settings TMainForm::ShownSettings() const
{
    Settings settings;
    settings.Toffs = static_cast<std::int8_t>(SettingByte(ToffsEdit->value()));
    settings.DispTime = SettingByte(DispTimeEdit->value());
    settings.Ton = SettingByte(TonEdit->value());
    settings.Toff = SettingByte(ToffEdit->value());
    settings.Hon = SettingByte(HonEdit->value());
    settings.Hoff = SettingByte(HoffEdit->value());
    settings.ActLevel = ActLevelCB->isChecked();
    return settings;
}

void TMainForm::QueueSettingsCommand()
{
    // Without a slot to put it in, the change stays marked for the next tick.
    if (UsbLink_->QueueSettings(ShownSettings()))
        SettingsDirty = false;
}

void TMainForm::QueueStatusRequest()
{
    UsbLink_->RequestStatus();
}

void TMainForm::ApplyReports()
{
    // A reply that came after the last tick waits beside this tick's: only
    // the newest is shown and kept. Each would get this tick's time, so a
    // minute would count a reading twice (61 in 60 s) and the stale one would
    // stand a second late.
    std::optional<StatusReport> newest;
    while (UsbLink_) {
        const std::optional<LinkRecord> record = UsbLink_->TakeRecord();
        if (!record)
            break;
        LogMessage(MString(u"Processing In ComID = ") + MString(static_cast<std::int64_t>(record->ComID)), kLogInfo,
            LogSource::Window);
        if (SettingsDirty)
            continue;
        if (record->Status)
            newest = record->Status;
    }
    if (newest && !SettingsDirty)
        ShowStatusReport(*newest);
}

void TMainForm::ShowStatusReport(const StatusReport& report)
{
    // Setting values and the check state from code raises none of the
    // handled events, so showing a report never marks a change.
    HumDisp->setText(QString::number(report.Hum));
    TempDisp->setText(QString::number(report.Temp));
    LevelOutLED->setStatus(report.LevelOut);
    ShowSettings(report.KeptSettings());
    // The port id, as the exporter and --watch name the sensor.
    const std::string sensor = HeldSensorId();
    core_->Reading(sensor, TimedReading{HistoryClock(), report});
    emit ReportShown(report, sensor);
}

void TMainForm::ShowSettings(const Settings& settings)
{
    ToffsEdit->setValue(settings.Toffs);
    DispTimeEdit->setValue(settings.DispTime);
    TonEdit->setValue(settings.Ton);
    ToffEdit->setValue(settings.Toff);
    HonEdit->setValue(settings.Hon);
    HoffEdit->setValue(settings.Hoff);
    ActLevelCB->setChecked(settings.ActLevel);
}

bool TMainForm::SensorHeld() const
{
    return core_->Held(core_->LastSensor());
}

void TMainForm::SetHistoryStore(HistoryStore* store, const QString& noStoreReason)
{
    noStoreReason_ = store ? QString() : noStoreReason;
    core_->SetStore(store);
}

QString TMainForm::HistoryStatusText() const
{
    // The status as the core told it this tick: the store is not asked twice.
    QString text = core_->Store() ? HistoryNotKeptText(storeStatus_) : HistoryNotKeptText(noStoreReason_);
    if (!notice_.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + notice_;
    return text;
}

void TMainForm::OnStoreStatus(const StoreStatus& status)
{
    storeStatus_ = status;
    const QString notice = QString::fromStdString(status.Notice);
    if (notice.isEmpty() || notice == notice_)
        return;
    notice_ = notice;
    LogMessage(MString(notice.toStdU16String()), kLogError, LogSource::Window);
#ifdef SOTRA_HISTORY_CHART
    if (HistoryView* view = OpenHistoryView())
        view->SetNotice(notice_);
#endif
}

void TMainForm::ToffsEditClick()
{
    // Without a reading the edits show nothing the sensor holds; the next
    // report puts its values back.
    if (SensorHeld())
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
    case SensorAvailability::Held: return QString();
    case SensorAvailability::NoSensor: return kNoSensorText;
    case SensorAvailability::NoAccess: return kNoAccessText;
    case SensorAvailability::Unusable: return kUnusableText;
    }
    return kNoSensorText;
}

void TMainForm::ShowNoReadingReason()
{
    QString text;
    if (UsbLink_) {
        const SensorStatus status = UsbLink_->Status();
        text = NoReadingText(&status);
        if (text.isEmpty())
            text = SwitchEstimateTip();
    } else {
        text = NoReadingText(nullptr);
    }
    if (const QString history = HistoryStatusText(); !history.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + history;
    for (QWidget* display : {static_cast<QWidget*>(TempDisp), static_cast<QWidget*>(HumDisp)}) {
        if (display->toolTip() != text)
            display->setToolTip(text);
    }
}
