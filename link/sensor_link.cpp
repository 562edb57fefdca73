#include "sensor_link.h"

#include <mutex>

#include "auto_lock.h"
#include "feature_report.h"
#include "hid_controller.h"
#include "hid_device.h"
#include "log.h"
#include "m_string.h"
#include "status_report.h"

SensorLink::SensorLink(const Rules& rules, LinkTiming& timing) : rules_(rules), timing_(timing)
{
    inQueue_.Resize(rules_.QueueCapacity);
    outQueue_.Resize(rules_.QueueCapacity);
}

bool SensorLink::CheckOut(HidController& controller, int index)
{
    MAutoLock lock(deviceLock_);
    if (device_)
        controller.CheckIn(device_);
    ForgetDevice();
    controller.CheckOutByIndex(device_, index);
    NoteHeldDevice();
    WakeWorker();
    return device_ != nullptr;
}

void SensorLink::CheckIn(HidController& controller)
{
    MAutoLock lock(deviceLock_);
    if (device_)
        controller.CheckIn(device_);
    ForgetDevice();
    WakeWorker();
}

bool SensorLink::QueueSettings(const Settings& settings)
{
    MAutoLock lock(deviceLock_);
    sBaseCmd* slot = outQueue_.Push();
    if (!slot)
        return false;
    *slot = EncodeSettingsCommand(settings);
    inQueue_.Clear();
    WakeWorker();
    return true;
}

namespace {

// DeviceLock, or with IfBusy::Skip only when it is free (the lock returned
// then owns nothing).
std::unique_lock<MCriticalSection> LockDevice(MCriticalSection& deviceLock, SensorLink::IfBusy ifBusy)
{
    if (ifBusy == SensorLink::IfBusy::Skip)
        return std::unique_lock(deviceLock, std::try_to_lock);
    return std::unique_lock(deviceLock);
}

} // namespace

bool SensorLink::RequestStatus(IfBusy ifBusy)
{
    // Count is read without the lock: only this thread pushes, so an empty
    // queue stays empty until the push below.
    if (outQueue_.Count.load() != 0)
        return false;
    const std::unique_lock lock = LockDevice(deviceLock_, ifBusy);
    if (!lock.owns_lock())
        return false;
    sBaseCmd* slot = outQueue_.Push();
    if (!slot)
        return false;
    // A whole fresh record, so no stale bytes of an earlier command go out.
    *slot = MakeStatusRequest();
    awaiting_ = true;
    WakeWorker();
    return true;
}

std::optional<LinkRecord> SensorLink::TakeRecord(IfBusy ifBusy)
{
    if (inQueue_.Count.load() == 0)
        return std::nullopt;
    const std::unique_lock lock = LockDevice(deviceLock_, ifBusy);
    if (!lock.owns_lock())
        return std::nullopt;
    // The worker may have been faster or the queue cleared meanwhile.
    if (inQueue_.Count.load() == 0)
        return std::nullopt;
    const sBaseCmd* slot = inQueue_.Pop();
    if (!slot)
        return std::nullopt;
    const sBaseCmd record = *slot;
    LinkRecord taken{record.ComID, DecodeStatusReport(record)};
    // Before the lock goes, so the worker never reads again for a request
    // already answered.
    if (taken.Status)
        awaiting_ = false;
    // Room in InQueue: a read still wanted may go ahead.
    WakeWorker();
    return taken;
}

HidDevice* SensorLink::UsableDevice() const noexcept
{
    // Settled when the device was checked out; nothing is asked of it here.
    return CanCarryRecord(featureLength_) ? device_ : nullptr;
}

bool SensorLink::HasWork() const noexcept
{
    return usable_.load() && (outQueue_.Count.load() > 0 || WantsRead());
}

void SensorLink::WakeWorker()
{
    // Woken with nothing to do, a sleeping worker would only sleep again:
    // a taken reply or a device gone leaves it asleep.
    if (rules_.SleepsUntilAsked && HasWork())
        stopping_.Wake();
}

bool SensorLink::WantsRead() const noexcept
{
    if (!rules_.ReadsOnlyWhenAsked)
        return true;
    return awaiting_.load() && outQueue_.Count.load() == 0 && inQueue_.Count.load() == 0;
}

void SensorLink::TransferGaveUp(bool reading) noexcept
{
    failedTransfers_.fetch_add(1);
    if (!reading)
        awaiting_ = false; // the request was lost: no report will answer it
}

void SensorLink::NoteHeldDevice()
{
    if (!device_)
        return;
    HidCaps caps;
    device_->Caps(caps);
    featureLength_ = caps.FeatureReportByteLength;
    usable_ = CanCarryRecord(featureLength_);
    // A length of 0 is unknown or none: nothing to add to what the HID layer
    // said about it.
    if (featureLength_ > 0 && !CanCarryRecord(featureLength_) && shortReportsSaid_.ShouldSay(device_->Path())) {
        LogMessage(u"Feature reports of " + MString(static_cast<std::int64_t>(featureLength_)) +
                MString(u" bytes leave no room for the record; transfers skipped for ") +
                MString(Utf8ToUtf16(device_->Path())),
            kLogError, LogSource::Link);
    }
}

void SensorLink::ForgetDevice() noexcept
{
    device_ = nullptr;
    featureLength_ = 0;
    usable_ = false;
    awaiting_ = false;
    if (rules_.FreshQueuesPerDevice) {
        inQueue_.Clear();
        outQueue_.Clear();
    }
}
