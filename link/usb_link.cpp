#include "usb_link.h"

#include <string_view>

#include "device_identity.h"
#include "feature_report.h"
#include "log.h"
#include "m_string.h"
#include "transfer_worker.h"

namespace {

constexpr int kDisconnectPauseMs = 100;

// The window's rules: every read cycle reads, and the line for each command
// sent is information the monitor's log shows.
SensorLink::Rules WindowRules()
{
    SensorLink::Rules rules;
    rules.QueueCapacity = 1024;
    rules.IdlePauseMs = TransferWorker::kIdlePauseMs;
    rules.SentLineLevel = kLogInfo;
    return rules;
}

MString ProductText(const HidDevice& device)
{
    return MString(std::u16string_view(device.ProductName()));
}

} // namespace

MJvUSB::MJvUSB() : MJvUSB(WorkerMode::Thread) { }

MJvUSB::MJvUSB(WorkerMode mode) : link_(WindowRules(), CurrentLinkTiming())
{
    controller_ = std::make_unique<HidController>();
    controller_->SetOnEnumerate([this](HidDevice& device, int index) { return HandleEnumerate(device, index); });
    controller_->SetOnDeviceUnplug([this](HidDevice& device) { HandleUnplug(device); });
    controller_->SetOnArrival([this](HidDevice& device) { HandleArrival(device); });
    controller_->SetOnAccessRetry([this](HidDevice& device, int index) { HandleAccessRetry(device, index); });
    if (mode == WorkerMode::Thread)
        threads_.StartThread(&link_, TransferLoop, false);
}

MJvUSB::~MJvUSB()
{
    link_.Stopping().Set();
    Disconnect();
    threads_.TerminateAll();
    controller_.reset();
}

void MJvUSB::Disconnect()
{
    if (const HidDevice* device = link_.Device())
        LogMessage(u"Device " + ProductText(*device) + MString(u" disconnected"), kLogInfo, LogSource::Link);
    link_.CheckIn(*controller_);
    link_.Timing().Pause(kDisconnectPauseMs, nullptr);
}

SensorStatus MJvUSB::Status() const
{
    if (const HidDevice* device = link_.Device()) {
        const std::uint16_t length = link_.FeatureLength();
        if (length == 0)
            return {SensorAvailability::Unusable, device->Path() + ": declares no feature reports"};
        if (!CanCarryRecord(length)) {
            return {SensorAvailability::Unusable,
                device->Path() + ": feature reports of " + std::to_string(length) + " bytes, at least " +
                    std::to_string(kMinFeatureReportLength) + " needed"};
        }
        return {SensorAvailability::Held, device->Path()};
    }
    if (accessFailure_)
        return {SensorAvailability::NoAccess, accessFailure_->Path + ": " + accessFailure_->Message};
    return {SensorAvailability::NoSensor, {}};
}

bool MJvUSB::QueueSettings(const Settings& settings)
{
    return link_.QueueSettings(settings);
}

bool MJvUSB::RequestStatus()
{
    return link_.RequestStatus();
}

std::optional<LinkRecord> MJvUSB::TakeRecord()
{
    return link_.TakeRecord();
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
    link_.CheckOut(*controller_, index);
    NoteCheckOutFailure(device);
    LogMessage(u"Enumerate have found " + ProductText(device), kLogInfo, LogSource::Link);
    if (onDeviceFound_)
        onDeviceFound_();
    return true;
}

void MJvUSB::HandleAccessRetry(HidDevice& device, int index)
{
    // A sensor taken meanwhile stays held.
    if (link_.IsHolding() || !MatchDevice(device))
        return;
    link_.CheckOut(*controller_, index);
    NoteCheckOutFailure(device);
    if (!link_.IsHolding())
        return;
    LogMessage(u"Enumerate have found " + ProductText(device), kLogInfo, LogSource::Link);
    if (onDeviceFound_)
        onDeviceFound_();
}

void MJvUSB::NoteCheckOutFailure(const HidDevice& device)
{
    if (link_.IsHolding())
        return;
    // While access is pending the sensor is not known to be out of reach:
    // the controller offers it again in a moment.
    const HidCheckOutFailure* failure = controller_->LastCheckOutFailure();
    if (failure && failure->Path == device.Path() && failure->Failure != HidFailure::AccessPending)
        accessFailure_ = *failure;
}

void MJvUSB::HandleUnplug(HidDevice& device)
{
    if (link_.Stopping().IsSet())
        return;
    LogMessage(u"DeviceUnplug " + ProductText(device), kLogInfo, LogSource::Link);
    if (accessFailure_ && accessFailure_->Path == device.Path())
        accessFailure_.reset();
    // Only the very device held is given back: another sensor going away
    // says nothing about this one. Checking it in here is safe, since the
    // controller frees no device while it reports one gone.
    if (link_.Device() == &device) {
        link_.ForgetShortReportsSaid(device.Path());
        link_.CheckIn(*controller_);
    }
}

void MJvUSB::HandleArrival(HidDevice& device)
{
    LogMessage(u"DeviceArrival " + ProductText(device), kLogInfo, LogSource::Link);
    if (!link_.IsHolding()) {
        accessFailure_.reset();
        controller_->Enumerate();
    }
}
