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
    Form.reset();  // destroys the link, if any, and with it the worker
    HidPlatform::Install(nullptr, nullptr);
    SetLinkTiming(previousTiming_);
}

bool FormRig::PlugAndWaitHeld()
{
    Backend.Plug(Sensor);
    return QTest::qWaitFor([this] { return Link() && Link()->IsConnected(); });
}

bool FormRig::UnplugAndWaitGone()
{
    Backend.Unplug(Sensor->Info().Path);
    return QTest::qWaitFor([this] { return Link() && !Link()->IsConnected(); });
}

bool FormRig::WaitForReport()
{
    return QTest::qWaitFor([this] { return Link() && Link()->InQueue.Count > 0; });
}

void FormRig::PutReport(const sBaseCmd& record)
{
    MAutoLock lock(Link()->DeviceLock);
    Link()->InQueue.Clear();
    if (sBaseCmd* slot = Link()->InQueue.Push())
        *slot = record;
}

std::vector<sBaseCmd> FormRig::PendingCommands()
{
    RingedQueueT<sBaseCmd, sBaseCmd*>& queue = Link()->OutQueue;
    MAutoLock lock(Link()->DeviceLock);
    std::vector<sBaseCmd> commands;
    for (std::int32_t k = 0; k < queue.Count; ++k)
        commands.push_back(queue.Items[(queue.ReadIndex + k) % queue.Capacity]);
    return commands;
}

sBaseCmd MakeStatusReport(const ReportFields& fields, std::uint8_t comId)
{
    sBaseCmd record;
    record.ComID = comId;
    record[StatusReport::Hum] = fields.Hum;
    record[StatusReport::Temp] = fields.Temp;
    record[StatusReport::Toffs] = fields.Toffs;
    record[StatusReport::Ton] = fields.Ton;
    record[StatusReport::Toff] = fields.Toff;
    record[StatusReport::Hon] = fields.Hon;
    record[StatusReport::Hoff] = fields.Hoff;
    record[StatusReport::ActLevel] = fields.ActLevel;
    record[StatusReport::LevelOut] = fields.LevelOut;
    record[StatusReport::DispTime] = fields.DispTime;
    return record;
}
