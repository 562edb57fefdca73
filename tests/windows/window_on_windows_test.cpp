// The monitor window on Windows' own platform plugin (qwindows), run under
// Wine on an X display: the form's client area and font as Windows sees
// them, and a sensor coming and going with Qt's event loop pumping the
// Windows messages, both the simulated way the demo uses and through the
// message-only window that hears WM_DEVICECHANGE.

#include <chrono>
#include <future>
#include <memory>

#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

#include "device_change_window.h"
#include "form_rig.h"
#include "test_application.h"

namespace {
const QString kDashes = QStringLiteral("--");

// WM_DEVICECHANGE's data as the system sends it for a HID interface: the
// record followed by the device's path.
struct HidInterfaceNotification {
    DEV_BROADCAST_DEVICEINTERFACE_W Record{};
    wchar_t PathTail[64] = {};

    HidInterfaceNotification()
    {
        Record.dbcc_size = sizeof *this;
        Record.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        ::HidD_GetHidGuid(&Record.dbcc_classguid);
    }
    LPARAM Data() { return reinterpret_cast<LPARAM>(&Record); }
};

enum class Path { Simulated, DeviceChangeMessage };
} // namespace

Q_DECLARE_METATYPE(Path)

class WindowOnWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clientAreaAndFont();
    void windowFollowsPlugAndUnplug_data();
    void windowFollowsPlugAndUnplug();
};

void WindowOnWindowsTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
}

void WindowOnWindowsTest::clientAreaAndFont()
{
    FormRig rig;
    TMainForm& form = *rig.Form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    RECT client{};
    QVERIFY(::GetClientRect(reinterpret_cast<HWND>(form.winId()), &client));
    QCOMPARE(client.right - client.left, 383L);
    QCOMPARE(client.bottom - client.top, 246L);

    // Wine ships Tahoma, so the form gets the face it asks for first, not
    // the Linux stand-in.
    QCOMPARE(QFontInfo(form.font()).family(), QStringLiteral("Tahoma"));
    QCOMPARE(QFontInfo(form.Label1->font()).family(), QStringLiteral("Tahoma"));
}

void WindowOnWindowsTest::windowFollowsPlugAndUnplug_data()
{
    QTest::addColumn<Path>("path");
    QTest::newRow("simulated plug and unplug") << Path::Simulated;
    QTest::newRow("WM_DEVICECHANGE") << Path::DeviceChangeMessage;
}

void WindowOnWindowsTest::windowFollowsPlugAndUnplug()
{
    QFETCH(Path, path);
    FormRig rig;
    TMainForm& form = *rig.Form;

    // The message-only window stands for the real backend's: on each change
    // it looks again at what is attached, here the simulated sensor.
    bool attached = false;
    int changesHeard = 0;
    std::unique_ptr<DeviceChangeWindow> watch = DeviceChangeWindow::Create(rig.Loop, [&] {
        ++changesHeard;
        if (attached)
            rig.Backend.Plug(rig.Sensor);
        else
            rig.Backend.Unplug(rig.Sensor->Info().Path);
    });
    QVERIFY(watch);
    HidInterfaceNotification notification;
    std::future<LRESULT> sent;
    const auto change = [&](bool plugged) {
        attached = plugged;
        if (path == Path::Simulated) {
            if (plugged)
                rig.Backend.Plug(rig.Sensor);
            else
                rig.Backend.Unplug(rig.Sensor->Info().Path);
            return;
        }
        // The system sends the notification from another thread (it carries
        // a pointer, so it cannot be posted); the window's thread handles it
        // only while Qt's event loop pumps its messages.
        const HWND window = watch->Window();
        const WPARAM event = plugged ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
        sent = std::async(std::launch::async, [window, event, &notification] {
            DWORD_PTR result = 0;
            if (::SendMessageTimeoutW(
                    window, WM_DEVICECHANGE, event, notification.Data(), SMTO_ABORTIFHUNG, 10'000, &result) == 0)
                return LRESULT{-1};
            return static_cast<LRESULT>(result);
        });
    };
    // The sender returns once the window's procedure has answered.
    const auto handled = [&] {
        if (path == Path::Simulated)
            return true;
        const bool answered =
            QTest::qWaitFor([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return answered && sent.get() == TRUE;
    };

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.UsbLink());
    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->text(), kDashes);

    change(true);
    QVERIFY(handled());
    QTRY_VERIFY(rig.Link()->IsConnected());
    QVERIFY(rig.WaitForReport());
    form.MainTimerTimer();
    QVERIFY(form.TempDisp->text() != kDashes);
    QVERIFY(form.HumDisp->text() != kDashes);

    change(false);
    QVERIFY(handled());
    QTRY_VERIFY(!rig.Link()->IsConnected());
    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->text(), kDashes);
    QCOMPARE(form.HumDisp->text(), kDashes);

    QCOMPARE(changesHeard, path == Path::DeviceChangeMessage ? 2 : 0);
}

SOTRA_WINDOW_TEST_MAIN(WindowOnWindowsTest)
#include "window_on_windows_test.moc"
