#include "transfer_worker.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include <string>

#include "auto_lock.h"
#include "base_cmd.h"
#include "feature_report.h"
#include "hid_device.h"
#include "log.h"
#include "m_string.h"
#include "sensor_link.h"
#include "transfer_retry.h"

namespace {

std::unique_ptr<std::uint8_t[]> ZeroedBuffer(std::size_t length)
{
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[length]());
}

// A transfer that moved less than a whole record moved none.
HidTransfer Judged(HidTransfer done)
{
    if (done.Ok() && !CanCarryRecord(done.Bytes)) {
        return HidTransfer::Failed(HidFailure::Io,
            "only " + std::to_string(done.Bytes) + " bytes moved, at least " + std::to_string(kMinFeatureReportLength) +
                " needed");
    }
    return done;
}

// Why the last attempt failed, as a line of its own after the fixed one.
void LogLastFailure(const char* what, const HidDevice& device, const HidTransfer& last)
{
    const std::string text = std::string("Last failure ") + what + " " + device.Path() + ": " +
        HidFailureName(last.Failure) + " (" + last.Message + ")";
    LogMessage(MString(Utf8ToUtf16(text)), kLogError, LogSource::Link);
}

} // namespace

void TransferWorker::Turn()
{
    const bool sleeps = link_.SleepsUntilAsked();
    if (sleeps && !link_.HasWork()) {
        link_.Timing().Pause(kAskedSleepMs, &link_.Stopping());
        return;
    }
    const std::uint32_t now = NowMs();
    // Unsigned difference: the count wrapping at 2^32 does not disturb it.
    const std::uint32_t since = static_cast<std::uint32_t>(now - last_);
    if (since < kCycleSpacingMs) {
        const int pause = sleeps ? static_cast<int>(kCycleSpacingMs - since) : link_.IdlePauseMs();
        link_.Timing().Pause(pause, &link_.Stopping());
        return;
    }
    Cycle(now);
}

void TransferWorker::Cycle(std::uint32_t now)
{
    MAutoLock lock(link_.DeviceLock());
    // Measured from before the wait for the lock, so that wait counts toward
    // the spacing.
    last_ = now;
    // Whatever woke the worker is seen by this cycle or the next turn; a
    // wake-up left over would cut a retry pause short.
    if (link_.SleepsUntilAsked())
        link_.Stopping().ForgetWake();
    // Whether the held device's reports can carry a record was settled when
    // it was checked out; nothing is asked of it here.
    if (HidDevice* held = link_.UsableDevice()) {
        HidDevice& device = *held;
        const std::size_t length = link_.FeatureLength();
        if (readPhase_) {
            if (link_.WantsRead())
                ReadTransfer(device, length);
        } else if (link_.OutQueue().Count.load() > 0) {
            WriteTransfer(device, length);
        }
    }
    readPhase_ = !readPhase_;
}

std::uint32_t TransferWorker::NowMs() const
{
    const double ms = std::trunc(link_.Timing().Now() * 0.001);
    // Out of the 64-bit range (or not a number) cannot come from a real
    // clock; read it as 0 rather than convert it.
    const std::int64_t whole = (ms > -9.2e18 && ms < 9.2e18) ? static_cast<std::int64_t>(ms) : 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
}

void TransferWorker::ReadTransfer(HidDevice& device, std::size_t length)
{
    auto buffer = ZeroedBuffer(length);
    if (!buffer)
        return; // no memory now; the next read cycle tries afresh
    const auto run = RetryTransfer(
        kAttempts,
        [&] {
            std::memset(buffer.get(), 0, length);
            return Judged(device.GetFeature(buffer.get(), length));
        },
        [this](int) { return PauseAfterFailure(); });
    const HidTransfer& got = run.Last;
    if (!got.Ok()) {
        if (run.Failures == kAttempts) {
            LogMessage(
                u"RXRXRXRXRXRXRXR\r\nError occured while READING data from the device!", kLogError, LogSource::Link);
            LogLastFailure("reading from", device, got);
            link_.TransferGaveUp(true);
        }
        return;
    }
    // Only the first report after the window emptied InQueue is kept; later
    // ones are dropped while it waits.
    if (link_.InQueue().Count.load() != 0)
        return;
    const std::optional<sBaseCmd> record = UnframeRecord(buffer.get(), got.Bytes);
    if (!record)
        return;
    if (sBaseCmd* slot = link_.InQueue().Push())
        *slot = *record;
}

void TransferWorker::WriteTransfer(HidDevice& device, std::size_t length)
{
    auto buffer = ZeroedBuffer(length);
    if (!buffer)
        return; // the command waits for the next write cycle
    const sBaseCmd* slot = link_.OutQueue().Pop();
    if (!slot)
        return;
    const sBaseCmd command = *slot;
    FrameRecord(command, buffer.get(), length);
    const auto run = RetryTransfer(
        kAttempts, [&] { return Judged(device.SetFeature(buffer.get(), length)); },
        [this](int) { return PauseAfterFailure(); });
    const HidTransfer& sent = run.Last;
    if (sent.Ok()) {
        LogMessage(u"Host->Device OK, ComId=" + MString(static_cast<std::int64_t>(command.ComID)),
            link_.SentLineLevel(), LogSource::Link);
        // A report read between queuing the settings and sending them still
        // carries the old settings; showing it would step the window back.
        if (command.ComID == kComSettings)
            link_.InQueue().Clear();
    } else if (run.Failures == kAttempts) {
        LogMessage(u"TXTXTXTXTXTXTX\r\nError occured while SENDING data to the device!", kLogError, LogSource::Link);
        LogLastFailure("sending to", device, sent);
        // What waits behind the lost command was meant for a device that
        // stopped answering: drop it too.
        link_.OutQueue().Clear();
        link_.TransferGaveUp(false);
    }
}

bool TransferWorker::PauseAfterFailure()
{
    link_.Timing().Pause(kRetryPauseMs, &link_.Stopping());
    return !link_.Stopping().IsSet();
}

std::int32_t TransferLoop(void* link)
{
    if (!link)
        return -1;
    SensorLink& target = *static_cast<SensorLink*>(link);
    TransferWorker worker(target);
    while (!target.Stopping().IsSet())
        worker.Turn();
    return 0;
}
