#include "form_rig.h"

#include <QTest>
#include <QTimer>

#include "auto_lock.h"
#include "hid_platform.h"

namespace {
std::mutex g_logLock;
std::vector<LogLine> g_logLines;  // guarded by g_logLock
} // namespace

LogCapture::LogCapture() : previous_(SetLogSink(&LogCapture::Sink)) {}

LogCapture::~LogCapture()
{
    SetLogSink(previous_);
    Clear();
}

void LogCapture::Sink(const MString& message, std::uint8_t level, LogSource source)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logLines.push_back({message.ToUtf8(), level, source});
}

std::vector<LogLine> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(g_logLock);
    return g_logLines;
}

int LogCapture::Count(const std::string& text) const
{
    int n = 0;
    for (const LogLine& line : Lines())
        n += line.Text == text ? 1 : 0;
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logLines.clear();
}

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
