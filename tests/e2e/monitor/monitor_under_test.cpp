#include "monitor_under_test.h"

#include <QTest>
#include <QTimer>

#include "main_form.h"
#include "usb_link.h"

MonitorUnderTest::MonitorUnderTest() : form_(std::make_unique<TMainForm>())
{
    MainForm = form_.get();
    form_->MainTimer->stop();
    form_->show(); // FormShow makes the link
    QCoreApplication::processEvents();
}

MonitorUnderTest::~MonitorUnderTest()
{
    form_->close(); // FormClose: disconnects and destroys the link
    form_.reset();
    MainForm = nullptr;
    QCoreApplication::processEvents();
}

MJvUSB* MonitorUnderTest::Link() const
{
    return form_->UsbLink();
}

bool MonitorUnderTest::IsHeld() const
{
    return Link() != nullptr && Link()->IsConnected();
}

std::string MonitorUnderTest::HeldPath() const
{
    return IsHeld() ? Link()->Device()->Path() : std::string();
}

void MonitorUnderTest::Tick()
{
    form_->MainTimerTimer();
    if (!IsHeld()) {
        QCoreApplication::processEvents();
        return;
    }
    // No report by the end of the tick is what some scenarios expect.
    (void)QTest::qWaitFor(
        [this] { return IsHeld() && Link()->OutQueue().Count == 0 && Link()->InQueue().Count > 0; }, kTickMs);
}

bool MonitorUnderTest::TickUntil(const std::function<bool()>& condition, int maxTicks)
{
    for (int i = 0; i < maxTicks; ++i) {
        Tick();
        if (condition())
            return true;
    }
    return false;
}

bool MonitorUnderTest::WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

QString MonitorUnderTest::Temp() const
{
    return form_->TempDisp->text().trimmed();
}

QString MonitorUnderTest::Hum() const
{
    return form_->HumDisp->text().trimmed();
}
