#include "run_main_form.h"

#include <memory>
#include <utility>

#include <QEvent>
#include <QIcon>
#include <QTimer>

#include "application.h"
#include "hid_platform_installation.h"
#include "main_form.h"
#include "qt_hid_event_loop.h"
#include "tray_icon.h"

namespace {
class MainFormRegistration {
public:
    explicit MainFormRegistration(TMainForm& form) { MainForm = &form; }
    ~MainFormRegistration() { MainForm = nullptr; }
    MainFormRegistration(const MainFormRegistration&) = delete;
    MainFormRegistration& operator=(const MainFormRegistration&) = delete;
};

// A window that is never painted (minimised at once by the desktop) still
// gets what waits for its first frame: the first reading is a second away
// and must find the store open.
constexpr int kLatestAfterShowMs = 500;

// Runs `then` once, after the window's first paint has been put on the
// screen, or kLatestAfterShowMs after the show at the latest.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget& window, std::function<void()> then) : QObject(&window), then_(std::move(then))
    {
        window.installEventFilter(this);
        QTimer::singleShot(kLatestAfterShowMs, this, &AfterFirstFrame::Run);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Queued twice: the frame is flushed to the screen once the paint
        // returns, and what others queued for that frame comes first.
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, &AfterFirstFrame::Run); });
        return QObject::eventFilter(watched, event);
    }

private:
    void Run()
    {
        if (!then_)
            return;
        parent()->removeEventFilter(this);
        const std::function<void()> then = std::exchange(then_, nullptr);
        then();
    }

    std::function<void()> then_;
};
} // namespace

int RunMainForm(Application& app, HidBackend& backend, const std::function<void(TMainForm&)>& beforeShow, bool inTray,
    const std::function<void(TMainForm&)>& afterShown)
{
    QtHidEventLoop loop;
    // Taken down again after the window (and with it the link and its
    // controller) is gone.
    HidPlatformInstallation platform(backend, loop);
    TMainForm form;
    MainFormRegistration registration(form);
    // Destroyed before the form, whose child it is.
    std::unique_ptr<SensorTrayIcon> tray;
    if (beforeShow)
        beforeShow(form);
    if (inTray) {
        tray = std::make_unique<SensorTrayIcon>(form);
        if (tray->Shown()) {
            form.StartHidden();
            if (afterShown)
                afterShown(form);
            return app.exec();
        }
    }
    // The tray icon asks the desktop for its tray (over D-Bus on Linux) and
    // draws its pictures; the window is shown first.
    new AfterFirstFrame(form, [&form, &tray, &afterShown] {
        if (!tray)
            tray = std::make_unique<SensorTrayIcon>(form);
        if (afterShown)
            afterShown(form);
    });
    // The window has an icon of its own. Were the program's set while the
    // window's native window is made, Qt would first render every size of
    // it for that window, only to replace them.
    const QIcon programIcon = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon());
    form.show();
    QApplication::setWindowIcon(programIcon);
    return app.exec();
}
