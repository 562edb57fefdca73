#include "usb_link.h"

#include <string_view>

#include "auto_lock.h"
#include "device_identity.h"
#include "log.h"
#include "m_string.h"
#include "transfer_worker.h"

namespace {

constexpr std::int32_t kQueueCapacity = 1024;
constexpr int kDisconnectPauseMs = 100;

MString ProductText(const HidDevice& device)
{
    return MString(std::u16string_view(device.ProductName()));
}

} // namespace

MJvUSB::MJvUSB() : MJvUSB(WorkerMode::Thread) {}

MJvUSB::MJvUSB(WorkerMode mode) : timing_(CurrentLinkTiming())
{
    // The first MString sets the process locale, and setlocale is not
    // thread-safe: make sure that happens here, before the worker exists.
    [[maybe_unused]] const MString localeSetUp;
    InQueue.Resize(kQueueCapacity);
    OutQueue.Resize(kQueueCapacity);
    Controller = std::make_unique<HidController>();
    Controller->SetOnEnumerate([this](HidDevice& device, int index) { return HandleEnumerate(device, index); });
    Controller->SetOnDeviceUnplug([this](HidDevice& device) { HandleUnplug(device); });
    Controller->SetOnArrival([this](HidDevice& device) { HandleArrival(device); });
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
        const std::int32_t length = heldFeatureLength_.load();
        if (length == 0)
            return {SensorAvailability::Unusable, Device->Path() + ": declares no feature reports"};
        if (length != kLengthUnknown && length < static_cast<std::int32_t>(kMinFeatureReportLength)) {
            return {SensorAvailability::Unusable,
                    Device->Path() + ": feature reports of " + std::to_string(length) + " bytes, at least " +
                        std::to_string(kMinFeatureReportLength) + " needed"};
        }
        return {SensorAvailability::Held, Device->Path()};
    }
    if (accessFailure_)
        return {SensorAvailability::NoAccess, accessFailure_->Path + ": " + accessFailure_->Reason};
    return {SensorAvailability::NoSensor, {}};
}

bool MJvUSB::MatchDevice(const HidDevice& device) const
{
    const std::u16string& vendorName = device.VendorName();
    const std::u16string& productName = device.ProductName();
    return device.Attributes().VendorID == DeviceIdentity::VendorID &&
           device.Attributes().ProductID == DeviceIdentity::ProductID &&
           DeviceIdentity::SameText(vendorName, DeviceIdentity::VendorName) &&
           DeviceIdentity::SameText(productName, DeviceIdentity::ProductName);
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
    }
    if (!Device) {
        const HidCheckOutFailure* failure = Controller->LastCheckOutFailure();
        if (failure && failure->Path == device.Path())
            accessFailure_ = *failure;
    }
    LogMessage(u"Enumerate have found " + ProductText(device), kLogInfo, LogSource::Link);
    if (OnDeviceFound)
        OnDeviceFound();
    return true;
}

void MJvUSB::HandleUnplug(HidDevice& device)
{
    if (Stopping.IsSet())
        return;
    LogMessage(u"DeviceUnplug " + ProductText(device), kLogInfo, LogSource::Link);
    if (accessFailure_ && accessFailure_->Path == device.Path())
        accessFailure_.reset();
    // Only the very device held is forgotten: another sensor going away says
    // nothing about this one. It is never checked in here, since the
    // controller still uses the gone device after this handler returns.
    if (Device && Device == &device) {
        MAutoLock lock(DeviceLock);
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

bool MJvUSB::NoteFeatureLength(std::uint16_t length) noexcept
{
    return heldFeatureLength_.exchange(length) != length;
}

void MJvUSB::ForgetDevice() noexcept
{
    Device = nullptr;
    heldFeatureLength_.store(kLengthUnknown);
}
