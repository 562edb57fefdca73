#include "run_main_form.h"

#include <QIcon>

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
} // namespace

int RunMainForm(Application& app, HidBackend& backend, const std::function<void(TMainForm&)>& beforeShow, bool inTray)
{
    QtHidEventLoop loop;
    // Taken down again after the window (and with it the link and its
    // controller) is gone.
    HidPlatformInstallation platform(backend, loop);
    TMainForm form;
    MainFormRegistration registration(form);
    SensorTrayIcon tray(form);
    if (beforeShow)
        beforeShow(form);
    if (inTray && tray.Shown()) {
        form.StartHidden();
        return app.exec();
    }
    // The window has an icon of its own. Were the program's set while the
    // window's native window is made, Qt would first render every size of
    // it for that window, only to replace them.
    const QIcon programIcon = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon());
    form.show();
    QApplication::setWindowIcon(programIcon);
    return app.exec();
}
