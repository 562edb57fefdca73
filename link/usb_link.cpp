#include "usb_link.h"

#include <string_view>

#include "auto_lock.h"
#include "device_identity.h"
#include "feature_report.h"
#include "log.h"
#include "m_string.h"
#include "status_report.h"
#include "transfer_worker.h"

namespace {

constexpr std::int32_t kQueueCapacity = 1024;
constexpr int kDisconnectPauseMs = 100;

MString ProductText(const HidDevice& device)
{
    return MString(std::u16string_view(device.ProductName()));
}

} // namespace

MJvUSB::MJvUSB() : MJvUSB(WorkerMode::Thread) { }

MJvUSB::MJvUSB(WorkerMode mode) : timing_(CurrentLinkTiming())
{
    InQueue.Resize(kQueueCapacity);
    OutQueue.Resize(kQueueCapacity);
    Controller = std::make_unique<HidController>();
    Controller->SetOnEnumerate([this](HidDevice& device, int index) { return HandleEnumerate(device, index); });
    Controller->SetOnDeviceUnplug([this](HidDevice& device) { HandleUnplug(device); });
    Controller->SetOnArrival([this](HidDevice& device) { HandleArrival(device); });
    Controller->SetOnAccessRetry([this](HidDevice& device, int index) { HandleAccessRetry(device, index); });
    if (mode == WorkerMode::Thread)
        Threads.StartThread(this, TransferLoop, false);
}

MJvUSB::~MJvUSB()
{
    Stopping.Set();
    Disconnect();
    Threads.TerminateAll();
    Controller.reset();
}

void MJvUSB::Disconnect()
{
    {
        MAutoLock lock(DeviceLock);
        if (Device) {
            LogMessage(u"Device " + ProductText(*Device) + MString(u" disconnected"), kLogInfo, LogSource::Link);
            Controller->CheckIn(Device);
        }
        ForgetDevice();
    }
    timing_.Pause(kDisconnectPauseMs, nullptr);
}

SensorStatus MJvUSB::Status() const
{
    if (Device) {
        const std::uint16_t length = heldFeatureLength_;
        if (length == 0)
            return {SensorAvailability::Unusable, Device->Path() + ": declares no feature reports"};
        if (!CanCarryRecord(length)) {
            return {SensorAvailability::Unusable,
                Device->Path() + ": feature reports of " + std::to_string(length) + " bytes, at least " +
                    std::to_string(kMinFeatureReportLength) + " needed"};
        }
        return {SensorAvailability::Held, Device->Path()};
    }
    if (accessFailure_)
        return {SensorAvailability::NoAccess, accessFailure_->Path + ": " + accessFailure_->Message};
    return {SensorAvailability::NoSensor, {}};
}

bool MJvUSB::QueueSettings(const Settings& settings)
{
    MAutoLock lock(DeviceLock);
    sBaseCmd* slot = OutQueue.Push();
    if (!slot)
        return false;
    *slot = EncodeSettingsCommand(settings);
    InQueue.Clear();
    return true;
}

bool MJvUSB::RequestStatus()
{
    // Count is read without the lock: only this thread pushes, so an empty
    // queue stays empty until the push below.
    if (OutQueue.Count != 0)
        return false;
    MAutoLock lock(DeviceLock);
    sBaseCmd* slot = OutQueue.Push();
    if (!slot)
        return false;
    // A whole fresh record, so no stale bytes of an earlier command go out.
    *slot = MakeStatusRequest();
    return true;
}

std::optional<sBaseCmd> MJvUSB::TakeRecord()
{
    if (InQueue.Count == 0)
        return std::nullopt;
    MAutoLock lock(DeviceLock);
    // The worker may have been faster or the queue cleared meanwhile.
    if (InQueue.Count == 0)
        return std::nullopt;
    const sBaseCmd* slot = InQueue.Pop();
    if (!slot)
        return std::nullopt;
    return *slot;
}

bool MJvUSB::HeldDeviceCarriesRecords() const noexcept
{
    return Device != nullptr && CanCarryRecord(heldFeatureLength_);
}

bool MJvUSB::MatchDevice(const HidDevice& device) const
{
    return IsSensor(
        device.Attributes().VendorID, device.Attributes().ProductID, device.VendorName(), device.ProductName());
}

bool MJvUSB::HandleEnumerate(HidDevice& device, int index)
{
    if (!MatchDevice(device))
        return true;
    {
        MAutoLock lock(DeviceLock);
        if (Device)
            Controller->CheckIn(Device);
        ForgetDevice();
        Controller->CheckOutByIndex(Device, index);
        NoteHeldDevice();
    }
    NoteCheckOutFailure(device);
    LogMessage(u"Enumerate have found " + ProductText(device), kLogInfo, LogSource::Link);
    if (OnDeviceFound)
        OnDeviceFound();
    return true;
}

void MJvUSB::HandleAccessRetry(HidDevice& device, int index)
{
    // A sensor taken meanwhile stays held.
    if (Device || !MatchDevice(device))
        return;
    {
        MAutoLock lock(DeviceLock);
        Controller->CheckOutByIndex(Device, index);
        NoteHeldDevice();
    }
    NoteCheckOutFailure(device);
    if (!Device)
        return;
    LogMessage(u"Enumerate have found " + ProductText(device), kLogInfo, LogSource::Link);
    if (OnDeviceFound)
        OnDeviceFound();
}

void MJvUSB::NoteCheckOutFailure(const HidDevice& device)
{
    if (Device)
        return;
    // While access is pending the sensor is not known to be out of reach:
    // the controller offers it again in a moment.
    const HidCheckOutFailure* failure = Controller->LastCheckOutFailure();
    if (failure && failure->Path == device.Path() && failure->Failure != HidFailure::AccessPending)
        accessFailure_ = *failure;
}

void MJvUSB::HandleUnplug(HidDevice& device)
{
    if (Stopping.IsSet())
        return;
    LogMessage(u"DeviceUnplug " + ProductText(device), kLogInfo, LogSource::Link);
    if (accessFailure_ && accessFailure_->Path == device.Path())
        accessFailure_.reset();
    // Only the very device held is given back: another sensor going away
    // says nothing about this one. Checking it in here is safe, since the
    // controller frees no device while it reports one gone.
    if (Device && Device == &device) {
        MAutoLock lock(DeviceLock);
        unusableSaid_.Forget(Device->Path());
        Controller->CheckIn(Device);
        ForgetDevice();
    }
}

void MJvUSB::HandleArrival(HidDevice& device)
{
    LogMessage(u"DeviceArrival " + ProductText(device), kLogInfo, LogSource::Link);
    if (!Device) {
        accessFailure_.reset();
        Controller->Enumerate();
    }
}

void MJvUSB::NoteHeldDevice()
{
    if (!Device)
        return;
    HidCaps caps;
    Device->Caps(caps);
    heldFeatureLength_ = caps.FeatureReportByteLength;
    // A length of 0 is unknown or none: nothing to add to what the HID layer
    // said about it.
    if (heldFeatureLength_ > 0 && !CanCarryRecord(heldFeatureLength_) && unusableSaid_.ShouldSay(Device->Path())) {
        LogMessage(u"Feature reports of " + MString(static_cast<std::int64_t>(heldFeatureLength_)) +
                MString(u" bytes leave no room for the record; transfers skipped for ") +
                MString(Utf8ToUtf16(Device->Path())),
            kLogError, LogSource::Link);
    }
}

void MJvUSB::ForgetDevice() noexcept
{
    Device = nullptr;
    heldFeatureLength_ = 0;
}
