/*
 * Builds the main window and ties its controls to the monitor core, the alarm watcher and a
 * one-second poll timer. The USB link is made only once, by the first show or by StartHidden,
 * which share shownOnce_ for that. Closing either only hides the window, when
 * KeepRunningWhenClosed answers true, or flushes the core and drops the link. The history window
 * comes from a module loaded on demand and is reused while it stays open. The displays' context
 * menu is built in eventFilter from their own actions plus the sensor settings entry.
 */
#include "main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include "alarm_notifier.h"
#include "alarm_watcher.h"
#include "application.h"
#ifdef SOTRA_HISTORY_CHART
#include "history_module.h"
#include "history_view.h"
#endif
#include "monitor_core.h"
#include "sensor_settings_dialog.h"
#include "usb_link.h"

TMainForm* MainForm = nullptr;

namespace {
constexpr int kClientWidth = 383;
constexpr int kClientHeight = 246;
constexpr int kTickMs = 1000;
constexpr int kWindowFontPx = 11;
constexpr int kUnitFontPx = 48; // the "°С" and "%" beside the displays
} // namespace

// alarms_ is given *core_, so it must stay declared after core_ in the class; members are
// initialised in declaration order.
TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent),
      HistoryClock([] { return QDateTime::currentMSecsSinceEpoch(); }),
      core_(std::make_unique<MonitorCore>()),
      alarms_(std::make_unique<AlarmWatcher>(*core_, MakeDesktopAlarmNotifier(nullptr)))
{
    // Makes this form the core's listener, so store status and notices reach OnStoreStatus.
    core_->AddListener(this);
    setupUi(this);
    // A fixed window with close and minimise only, as a dialog-like tool.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowIcon(QIcon(QStringLiteral(":/icons/sotra-monitor-32.png")));

    // Only the host is shown; a click opens the full address.
    SiteLabel->setText(QStringLiteral("Сайт разработчика: ") + QUrl(QString::fromLatin1(DeveloperSiteAddress)).host());
    SiteLabel->installEventFilter(this);
    ApplyFonts();

    // Stepping any settings edit, or releasing the level check box, goes through ToffsEditClick,
    // which marks the settings dirty only while a sensor is read.
    for (SpinEdit* edit : {ToffsEdit, DispTimeEdit, TonEdit, ToffEdit, HonEdit, HoffEdit}) {
        connect(edit, &SpinEdit::topClick, this, &TMainForm::ToffsEditClick);
        connect(edit, &SpinEdit::bottomClick, this, &TMainForm::ToffsEditClick);
    }
    connect(ActLevelCB, &MouseUpCheckBox::mouseUp, this, &TMainForm::ActLevelCBMouseUp);
    SetUpSettingsFileMenu();

    // Added to the displays' menu as it opens (eventFilter), below their own actions.
    SensorSettingsAction = new QAction(QStringLiteral("Настройки датчика…"), this);
    connect(SensorSettingsAction, &QAction::triggered, this, &TMainForm::ShowSensorSettings);
    for (QWidget* display : {static_cast<QWidget*>(TempDisp), static_cast<QWidget*>(HumDisp)})
        display->installEventFilter(this);
#ifdef SOTRA_HISTORY_CHART
    for (QWidget* display : {static_cast<QWidget*>(TempDisp), static_cast<QWidget*>(HumDisp)}) {
        display->installEventFilter(this);
        auto* chart = new QAction(QStringLiteral("График…"), display);
        connect(chart, &QAction::triggered, this, &TMainForm::ShowHistory);
        display->addAction(chart);
        display->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
#endif

    // The timer runs from construction on, before any link exists; until FormShow those ticks show
    // "--".
    MainTimer = new QTimer(this);
    MainTimer->setInterval(kTickMs);
    connect(MainTimer, &QTimer::timeout, this, &TMainForm::MainTimerTimer);
    MainTimer->start();
}

TMainForm::~TMainForm() = default;

void TMainForm::ApplyFonts()
{
    // Font heights are in pixels so the captions fit as designed on any
    // system; the second family stands in where the first is missing.
    QFont windowFont = font();
    windowFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    windowFont.setPixelSize(kWindowFontPx);
    setFont(windowFont);

    QFont unitFont = windowFont;
    unitFont.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")});
    unitFont.setPixelSize(kUnitFontPx);
    unitFont.setBold(true);
    Label2->setFont(unitFont);
    Label4->setFont(unitFont);

    // Labels size themselves to their captions from their top-left corner.
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A later show, after hiding to the tray, neither makes the link again nor re-centres the
    // window.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    try {
        FormShow();
    } catch (...) {
        // The window goes on without a link; every tick then shows "--".
        if (auto* app = qobject_cast<Application*>(QCoreApplication::instance()))
            app->ShowCurrentException();
    }
    // Runs even when FormShow threw, so the window still opens centred.
    CentreOnScreen();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (KeepRunningWhenClosed && KeepRunningWhenClosed()) {
        // Only hidden: the poll cycle and the alarms go on, nothing is painted.
        event->ignore();
        hide();
        return;
    }
#ifdef SOTRA_HISTORY_CHART
    // The history window is closed with this one; its QPointer is null once it has gone.
    if (historyWindow_)
        historyWindow_->close();
#endif
    // Skipped on a hide, so the poll cycle keeps the link.
    FormClose();
    QWidget::closeEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SiteLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Counts only when the button is released inside the label, so dragging off it cancels the
        // click.
        if (mouse->button() == Qt::LeftButton && SiteLabel->rect().contains(mouse->position().toPoint()))
            SiteLabelClick();
    }
    if ((watched == TempDisp || watched == HumDisp) && event->type() == QEvent::ContextMenu) {
        QMenu menu;
        // The display's own actions come first (the "График…" entry in chart builds, none
        // otherwise); the separator appears only when there were some.
        menu.addActions(static_cast<QWidget*>(watched)->actions());
        if (!menu.isEmpty())
            menu.addSeparator();
        menu.addAction(SensorSettingsAction);
        menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        // Consumed here, so no other context menu is shown for the display.
        return true;
    }
    if ((watched == TempDisp || watched == HumDisp) && event->type() == QEvent::MouseButtonDblClick) {
        // In a build without charts this does nothing.
        ShowHistory();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::CentreOnScreen()
{
    const QScreen* where = screen();
    if (!where)
        return;
    // frameGeometry includes the title bar, so the whole frame, not just the client area, is
    // centred in the screen's available area.
    QRect frame = frameGeometry();
    frame.moveCenter(where->availableGeometry().center());
    move(frame.topLeft());
}

std::unique_ptr<MJvUSB> TMainForm::MakeLink()
{
    return std::make_unique<MJvUSB>();
}

void TMainForm::FormShow()
{
    UsbLink_ = MakeLink();
}

void TMainForm::StartHidden()
{
    if (shownOnce_)
        return;
    shownOnce_ = true;
    FormShow();
}

// The core is flushed even when no link was ever made.
void TMainForm::FormClose()
{
    // The last readings and alarms reach the file before the program ends.
    core_->Flush();
    if (!UsbLink_)
        return;
    UsbLink_->Disconnect();
    UsbLink_.reset();
}

void TMainForm::SiteLabelClick()
{
    // Nothing to tell the user when no browser can be started.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(DeveloperSiteAddress)));
}

HistoryWindow* TMainForm::ShowHistory()
{
#ifndef SOTRA_HISTORY_CHART
    return nullptr; // built without Qt Charts: no chart to show
#else
    // WA_DeleteOnClose deletes a closed window, so its QPointer goes null and the next call loads
    // the module and builds a new view.
    if (!OpenHistoryView()) {
        const HistoryModuleLoad module = LoadHistoryModule();
        HistoryView* view = module.Factory
            ? module.Factory({&core_->Session(), core_->Store(), HistoryClock,
                  [this](const LevelThresholds& thresholds) { ApplyLevelThresholds(thresholds); }, this})
            : nullptr;
        // A missing factory, or one that returns null, disables the displays' chart entries with
        // the reason.
        if (!view) {
            SayHistoryUnavailable(module.Error);
            return nullptr;
        }
        historyView_ = view;
        historyWindow_ = view->Widget();
        historyWindow_->setAttribute(Qt::WA_DeleteOnClose);
        // A new view has missed earlier store status calls, so it is handed the current reason and
        // notice.
        view->SetNotKeptReason(noStoreReason_);
        view->SetNotice(notice_);
        // The window is the connection's context, so the connection ends when the window is
        // deleted and the lambda never uses a freed view.
        connect(alarms_.get(), &AlarmWatcher::AlarmsChanged, historyWindow_, [view] { view->AlarmsChanged(); });
    }
    historyWindow_->show();
    historyWindow_->raise();
    historyWindow_->activateWindow();
    return historyView_->Window();
#endif
}

HistoryWindow* TMainForm::OpenHistoryWindow() const noexcept
{
#ifdef SOTRA_HISTORY_CHART
    HistoryView* view = OpenHistoryView();
    return view ? view->Window() : nullptr;
#else
    return nullptr;
#endif
}

void TMainForm::ShowSensorSettings()
{
    // Modal: the history title is refreshed only after the dialog closes.
    SensorSettingsDialog dialog(*alarms_, alarms_->LastSensor(), HistoryClock, this, LoginStartAllowed);
    dialog.exec();
#ifdef SOTRA_HISTORY_CHART
    if (HistoryView* view = OpenHistoryView())
        view->NamesChanged(); // the sensor's name is in its title
#endif
}
