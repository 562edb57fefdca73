#include "transfer_worker.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "auto_lock.h"
#include "base_cmd.h"
#include "hid_device.h"
#include "log.h"
#include "m_string.h"
#include "usb_link.h"

namespace {

constexpr std::size_t kMarkerByte = 1 + offsetof(sBaseCmd, Marker);  // 32

std::unique_ptr<std::uint8_t[]> ZeroedBuffer(std::size_t length)
{
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[length]());
}

} // namespace

void TransferWorker::Turn()
{
    const std::uint32_t now = NowMs();
    // Unsigned difference: the count wrapping at 2^32 does not disturb it.
    if (static_cast<std::uint32_t>(now - last_) < kCycleSpacingMs) {
        link_.Timing().Pause(kIdlePauseMs, &link_.Stopping);
        return;
    }
    Cycle(now);
}

void TransferWorker::Cycle(std::uint32_t now)
{
    MAutoLock lock(link_.DeviceLock);
    // Measured from before the wait for the lock, so that wait counts toward
    // the spacing.
    last_ = now;
    if (HidDevice* device = link_.Device) {
        HidCaps caps;
        device->Caps(caps);
        const std::uint16_t length = caps.FeatureReportByteLength;
        const bool firstNote = link_.NoteFeatureLength(length);
        if (length >= kMinFeatureReportLength) {
            if (readPhase_)
                ReadTransfer(*device, length);
            else if (link_.OutQueue.Count.load() > 0)
                WriteTransfer(*device, length);
        } else if (length > 0 && firstNote) {
            LogMessage(u"Feature reports of " + MString(static_cast<std::int64_t>(length)) +
                           MString(u" bytes leave no room for the record; transfers skipped for ") +
                           MString(Utf8ToUtf16(device->Path())),
                       kLogError, LogSource::Link);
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
        return;  // no memory now; the next read cycle tries afresh
    bool done = false;
    int attempts = 0;
    while (!done && attempts < kAttempts) {
        std::memset(buffer.get(), 0, length);
        done = device.GetFeature(buffer.get(), length);
        if (!done) {
            ++attempts;
            if (!PauseAfterFailure())
                break;
        }
    }
    if (!done) {
        if (attempts == kAttempts) {
            LogMessage(u"RXRXRXRXRXRXRXR\r\nError occured while READING data from the device!", kLogError,
                       LogSource::Link);
        }
        return;
    }
    // Only the first report after the window emptied InQueue is kept; later
    // ones are dropped while it waits.
    if (link_.InQueue.Count.load() != 0 || buffer[kMarkerByte] != sBaseCmd::kMarker)
        return;
    if (sBaseCmd* slot = link_.InQueue.Push())
        std::memcpy(slot, buffer.get() + 1, sBaseCmd::kSize);
}

void TransferWorker::WriteTransfer(HidDevice& device, std::size_t length)
{
    auto buffer = ZeroedBuffer(length);
    if (!buffer)
        return;  // the command waits for the next write cycle
    const sBaseCmd* slot = link_.OutQueue.Pop();
    if (!slot)
        return;
    buffer[0] = kReportId;
    std::memcpy(buffer.get() + 1, slot, sBaseCmd::kSize);
    bool done = false;
    int attempts = 0;
    while (!done && attempts < kAttempts) {
        done = device.SetFeature(buffer.get(), length);
        if (!done) {
            ++attempts;
            if (!PauseAfterFailure())
                break;
        }
    }
    if (done) {
        LogMessage(u"Host->Device OK, ComId=" + MString(static_cast<std::int64_t>(buffer[1])), kLogInfo,
                   LogSource::Link);
        // A report read between queuing the settings and sending them still
        // carries the old settings; showing it would step the window back.
        if (buffer[1] == kComSettings)
            link_.InQueue.Clear();
    } else if (attempts == kAttempts) {
        LogMessage(u"TXTXTXTXTXTXTX\r\nError occured while SENDING data to the device!", kLogError,
                   LogSource::Link);
        // What waits behind the lost command was meant for a device that
        // stopped answering: drop it too.
        link_.OutQueue.Clear();
    }
}

bool TransferWorker::PauseAfterFailure()
{
    link_.Timing().Pause(kRetryPauseMs, &link_.Stopping);
    return !link_.Stopping.IsSet();
}

std::int32_t TransferLoop(void* link)
{
    if (!link)
        return -1;
    MJvUSB& usb = *static_cast<MJvUSB*>(link);
    TransferWorker worker(usb);
    while (!usb.Stopping.IsSet())
        worker.Turn();
    return 0;
}
