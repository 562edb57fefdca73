// The poll cycle: once a second the window queues one command for the worker
// (the user's changed settings, or else a status request) and shows what the
// sensor reported since the last tick.

#include <cstdint>
#include <string>

#include <QCoreApplication>

#include "alarm_watcher.h"
#include "history_status_text.h"
#include "history_store.h"
#ifdef SOTRA_HISTORY_CHART
#include "history_view.h"
#endif
#include "log.h"
#include "main_form.h"
#include "reading_history.h"
#include "sensor_id.h"
#include "settings.h"
#include "status_report.h"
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
    alarms_->Tick(HistoryClock());
    ShowNoReadingReason();
    if (!UsbLink_ || !UsbLink_->IsConnected()) {
        TempDisp->setText(kNoReading);
        HumDisp->setText(kNoReading);
        SettingsGB->setEnabled(false);
        history_->AppendGap(HistoryClock());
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
    ToffsEdit->setValue(report.Toffs);
    DispTimeEdit->setValue(report.DispTime);
    TonEdit->setValue(report.Ton);
    ToffEdit->setValue(report.Toff);
    HonEdit->setValue(report.Hon);
    HoffEdit->setValue(report.Hoff);
    ActLevelCB->setChecked(report.ActLevel);
    // The port id, as the exporter and --watch name the sensor.
    const std::string sensor =
        UsbLink_ && UsbLink_->Device() ? SensorStableId(*UsbLink_->Device()) : std::string();
    const std::int64_t timeMs = HistoryClock();
    history_->Append(timeMs, report, sensor);
    // Only queued here: the store writes on a thread of its own.
    if (store_)
        store_->Append(sensor, timeMs, report);
    alarms_->Reading(sensor, timeMs, report);
    emit ReportShown(report, sensor);
}

void TMainForm::SetHistoryStore(HistoryStore* store, const QString& noStoreReason)
{
    store_ = store;
    alarms_->SetStore(store);
    noStoreReason_ = store ? QString() : noStoreReason;
}

QString TMainForm::HistoryStatusText() const
{
    QString text = store_ ? HistoryNotKeptText(store_->Status()) : HistoryNotKeptText(noStoreReason_);
    if (!notice_.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + notice_;
    return text;
}

void TMainForm::TellStoreNotice()
{
    if (!store_)
        return;
    const StoreStatus status = store_->Status();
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
    TellStoreNotice();
    if (const QString history = HistoryStatusText(); !history.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + history;
    for (QWidget* display : {static_cast<QWidget*>(TempDisp), static_cast<QWidget*>(HumDisp)}) {
        if (display->toolTip() != text)
            display->setToolTip(text);
    }
}
