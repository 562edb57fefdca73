#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui_main_form.h"

class HistoryStore;
class HistoryWindow;
class MJvUSB;
class ReadingHistory;
struct SensorStatus;
struct StatusReport;

// The main window: two displays, the LEVEL LED and the settings the sensor
// keeps, kept in step with the sensor by a once-a-second poll cycle.
//
// The controls are public under their names (from main_form.ui, through
// Ui::MainForm), and so are the handlers, so tests and tools can drive the
// window as a user and the timer would. Everything runs on the UI thread.
class TMainForm : public QWidget, public Ui::MainForm {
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
    void FormClose(); // close: disconnects and destroys the link
    void SiteLabelClick();
    void MainTimerTimer(); // one tick of the poll cycle
    void ToffsEditClick(); // a settings spin edit was stepped
    void ActLevelCBMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    // Shows every report waiting in InQueue; called by MainTimerTimer.
    void ApplyReports();

    // The readings of this session, fed by the poll cycle, and the clock
    // that stamps them (UTC, ms since the epoch); tests set their own.
    ReadingHistory& History() noexcept { return *history_; }
    std::function<std::int64_t()> HistoryClock;
    // Where every reading shown is kept too (null: nowhere); it must outlive
    // the window. Without a store, `noStoreReason` is why, for the displays'
    // tooltip and the history window; a window never given either says
    // nothing of it.
    void SetHistoryStore(HistoryStore* store, const QString& noStoreReason = {});
    // What the displays' tooltip says of history now: empty while it is kept.
    QString HistoryStatusText() const;
    // Opens the history window ("График…", a double-click on a display), or
    // raises it when open; it closes with this window.
    HistoryWindow* ShowHistory();
    HistoryWindow* OpenHistoryWindow() const noexcept;

    // What the displays' tooltip says when a link reports this status, or
    // when there is no link at all (nullptr).
    static QString NoReadingText(const SensorStatus* status);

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
    void TellStoreNotice();
    void QueueSettingsCommand();
    void QueueStatusRequest();
    void ShowStatusReport(const StatusReport& report);

    std::unique_ptr<MJvUSB> UsbLink_;
    std::unique_ptr<ReadingHistory> history_;
    HistoryStore* store_ = nullptr;
    QString noStoreReason_;
    QString notice_; // the store's notice, told once in the log
    QPointer<HistoryWindow> historyWindow_;
    bool shownOnce_ = false;
};

// The one main window; set while it exists.
extern TMainForm* MainForm;
