#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "login_start.h"
#include "monitor_listener.h"
#include "ui_main_form.h"

class AlarmWatcher;
class QAction;
class HistoryStore;
class HistoryView;
class HistoryWindow;
class MJvUSB;
class MonitorCore;
class SettingsFileActions;
struct LevelThresholds;
struct SensorStatus;
struct Settings;
struct StatusReport;

// The main window: two displays, the LEVEL LED and the settings the sensor
// keeps, kept in step with the sensor by a once-a-second poll cycle.
//
// The controls are public under their names (from main_form.ui, through
// Ui::MainForm), and so are the handlers, so tests and tools can drive the
// window as a user and the timer would. Everything runs on the UI thread.
//
// What follows a reading (the session, the store, the alarms) is the monitor
// core's: the poll cycle hands it each reading, or the tick without one, and
// shows what it hears.
class TMainForm : public QWidget, public Ui::MainForm, private MonitorListener {
    Q_OBJECT

public:
    // The developer's web site, opened from SiteLabel.
    static constexpr const char* DeveloperSiteAddress = "https://morvena.ru";

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Drives the poll cycle; 1000 ms, started with the window.
    QTimer* MainTimer = nullptr;

    // The link, made by FormShow and destroyed by FormClose; null otherwise.
    MJvUSB* UsbLink() const noexcept { return UsbLink_.get(); }

    // The user changed a setting that is not yet queued for the sensor.
    bool SettingsDirty = false;
    // A tick is running its queuing and showing steps.
    bool InTimer = false;

    // Handlers.
    void FormShow(); // first show: makes the link
    // Starts the poll cycle without showing the window (started in the
    // tray); a later show does not make the link again.
    void StartHidden();
    void FormClose(); // close: disconnects and destroys the link
    void SiteLabelClick();
    void MainTimerTimer(); // one tick of the poll cycle
    void ToffsEditClick(); // a settings spin edit was stepped
    void ActLevelCBMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    // Shows every report waiting in InQueue; called by MainTimerTimer.
    void ApplyReports();

    // The history window's "Применить": the four thresholds and the polarity
    // into the settings group, sent at the next tick with the group's other
    // values as a change in the group is sent. False, sending nothing, while
    // no sensor is read.
    bool ApplyLevelThresholds(const LevelThresholds& thresholds);

    // The settings file, from the settings group's menu: saves the settings
    // the sensor reported; loads a file and, once the user has confirmed it,
    // sends it at the next tick as a change in the settings group is sent.
    void SaveSettingsFile();
    void LoadSettingsFile();
    // The user's side of those (file dialogs, confirmation); tests play it.
    SettingsFileActions& SettingsFiles() noexcept { return *settingsFiles_; }

    // The monitor core the poll cycle feeds: this session's readings, the
    // store's appends, the alarms. HistoryClock stamps the readings (UTC, ms
    // since the epoch); tests set their own.
    MonitorCore& Monitor() noexcept { return *core_; }
    std::function<std::int64_t()> HistoryClock;
    // Where every reading shown is kept too (null: nowhere); it must outlive
    // the window. Without a store, `noStoreReason` is why, for the displays'
    // tooltip and the history window; a window never given either says
    // nothing of it.
    void SetHistoryStore(HistoryStore* store, const QString& noStoreReason = {});
    // What the displays' tooltip says of history now: empty while it is kept.
    QString HistoryStatusText() const;
    // Opens the history window ("График…", a double-click on a display), or
    // raises it when open; it closes with this window. Its module is loaded
    // the first time; when it cannot be, the entry says why and this is null.
    HistoryWindow* ShowHistory();
    HistoryWindow* OpenHistoryWindow() const noexcept;

    // The user's alarms as the window shows them (their settings, the
    // desktop's notifications); the core runs their rules.
    AlarmWatcher& Alarms() noexcept { return *alarms_; }
    // Asked at each close: when it answers true the window only hides and
    // the program goes on (in the tray); unset, closing ends it as ever.
    std::function<bool()> KeepRunningWhenClosed;
    // Opens the settings dialog for the sensor shown (its name, its
    // alarms, the tray), from the displays' menu and the tray's.
    void ShowSensorSettings();
    // What the dialog's "start at login" may do; the demo's only removes.
    LoginStart::Allowed LoginStartAllowed = LoginStart::Allowed::WriteAndRemove;
    // "Настройки датчика…", shown in the displays' menu after their own actions.
    QAction* SensorSettingsAction = nullptr;

    // What the displays' tooltip says when a link reports this status, or
    // when there is no link at all (nullptr).
    static QString NoReadingText(const SensorStatus* status);

signals:
    // A report was shown, from the sensor with this port id (empty when
    // unknown).
    void ReportShown(const StatusReport& report, const std::string& sensor);
    // A tick found no sensor to read.
    void NoReading();

protected:
    // Makes the link for FormShow; tests make it fail.
    virtual std::unique_ptr<MJvUSB> MakeLink();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFonts();
    void CentreOnScreen();
    void ShowNoReadingReason();
    void OnStoreStatus(const StoreStatus& status) override;
    void QueueSettingsCommand();
    void QueueStatusRequest();
    void ShowStatusReport(const StatusReport& report);
    // The settings group, as the sensor keeps them or as they go to it.
    void ShowSettings(const Settings& settings);
    // A sensor is being read: its last poll gave a reading.
    bool SensorHeld() const;
    void SetUpSettingsFileMenu();
    Settings ShownSettings() const;
    std::string HeldSensorId() const;
    QString SwitchEstimateTip() const;

    std::unique_ptr<MJvUSB> UsbLink_;
    std::unique_ptr<MonitorCore> core_;
    // Listens to the core: destroyed before it.
    std::unique_ptr<AlarmWatcher> alarms_;
    QString noStoreReason_;
    StoreStatus storeStatus_; // as the core last told it
    QString notice_; // the store's notice, told once in the log
    QPointer<QWidget> historyWindow_;
    HistoryView* historyView_ = nullptr; // the window's, while it is open
    HistoryView* OpenHistoryView() const noexcept { return historyWindow_ ? historyView_ : nullptr; }
    void SayHistoryUnavailable(const QString& why);
    bool shownOnce_ = false;
    // Shared only so that its type need not be complete where the form is destroyed.
    std::shared_ptr<SettingsFileActions> settingsFiles_;
};

// The one main window; set while it exists.
extern TMainForm* MainForm;
