/*
 * Sets up a main window whose link runs on simulated hardware. The constructor installs the
 * counting timing, the simulated backend and the Qt loop before the form is built, then stops the
 * form's timer. The destructor undoes these in reverse order: the form and its worker go first,
 * then the platform is cleared and the previous timing restored. The helpers poll the link's state
 * with qWaitFor and touch either queue only while holding DeviceLock.
 */
#include "form_rig.h"

#include <QTest>
#include <QTimer>

#include "auto_lock.h"
#include "hid_platform.h"

FormRig::FormRig() : previousTiming_(SetLinkTiming(&Timing))
{
    HidPlatform::Install(&Backend, &Loop);
    Form = std::make_unique<TMainForm>();
    Form->MainTimer->stop();
}

FormRig::~FormRig()
{
    Form.reset(); // destroys the link, if any, and with it the worker
    HidPlatform::Install(nullptr, nullptr);
    SetLinkTiming(previousTiming_);
}

bool FormRig::PlugAndWaitHeld()
{
    Backend.Plug(Sensor);
    // Link() is checked because the form may have no link yet. qWaitFor returns false on timeout,
    // which the caller must check.
    return QTest::qWaitFor([this] { return Link() && Link()->IsConnected(); });
}

bool FormRig::UnplugAndWaitGone()
{
    Backend.Unplug(Sensor->Info().Path);
    return QTest::qWaitFor([this] { return Link() && !Link()->IsConnected(); });
}

bool FormRig::WaitForReport()
{
    return QTest::qWaitFor([this] { return Link() && Link()->InQueue().Count > 0; });
}

void FormRig::PutReport(const sBaseCmd& record)
{
    MAutoLock lock(Link()->DeviceLock());
    // Clearing first leaves the given record as the only report in the queue.
    Link()->InQueue().Clear();
    if (sBaseCmd* slot = Link()->InQueue().Push())
        *slot = record;
}

std::vector<sBaseCmd> FormRig::PendingCommands()
{
    // Taken out and put back in order, under the lock the worker needs too.
    MAutoLock lock(Link()->DeviceLock());
    std::vector<sBaseCmd> commands;
    while (Link()->OutQueue().Count > 0) {
        if (const sBaseCmd* slot = Link()->OutQueue().Pop())
            commands.push_back(*slot);
    }
    // Pushing the records back in the order they were popped leaves OutQueue as the worker left
    // it.
    for (const sBaseCmd& command : commands) {
        if (sBaseCmd* slot = Link()->OutQueue().Push())
            *slot = command;
    }
    return commands;
}

sBaseCmd MakeStatusReport(const StatusReport& fields, std::uint8_t comId)
{
    sBaseCmd record = EncodeStatusReport(fields);
    record.ComID = comId;
    return record;
}
