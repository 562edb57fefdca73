#include "simulated_sensor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "device_identity.h"
#include "feature_report.h"

namespace {

int ClampToInt(std::size_t n)
{
    return static_cast<int>(std::min<std::size_t>(n, INT_MAX));
}

} // namespace

SimulatedSensor::SimulatedSensor(std::string path)
{
    info_.Path = std::move(path);
    info_.VendorID = DeviceIdentity::VendorID;
    info_.ProductID = DeviceIdentity::ProductID;
    info_.VendorName = DeviceIdentity::VendorName;
    info_.ProductName = DeviceIdentity::ProductName;
    UpdateLevelOut();
}

HidDeviceInfo SimulatedSensor::Info() const
{
    std::lock_guard lock(lock_);
    return info_;
}

void SimulatedSensor::SetInfo(HidDeviceInfo info)
{
    std::lock_guard lock(lock_);
    info_ = std::move(info);
}

void SimulatedSensor::RunNextTransferAction()
{
    std::function<void()> action;
    {
        std::lock_guard lock(lock_);
        action = std::exchange(onNextTransfer_, nullptr);
    }
    if (action)
        action();
}

bool SimulatedSensor::ConsumeFailure()
{
    if (failNext_ <= 0)
        return false;
    --failNext_;
    return true;
}

int SimulatedSensor::GetFeatureReport(std::uint8_t* data, std::size_t length)
{
    RunNextTransferAction();
    std::lock_guard lock(lock_);
    ++reads_;
    if (ConsumeFailure() || !data || length == 0 || data[0] != kReportId)
        return -1;

    sBaseCmd record = EncodeStatusReport(state_);
    record.Marker = wrongMarker_ ? kWrongMarker : sBaseCmd::kMarker;

    std::uint8_t frame[kMinFeatureReportLength];
    FrameRecord(record, frame, sizeof frame);

    // Like hidraw: the device's report length, cut to the caller's buffer.
    const std::size_t n = std::min<std::size_t>(length, featureLength_);
    const std::size_t framed = std::min(n, sizeof frame);
    std::memcpy(data, frame, framed);
    std::memset(data + framed, 0, n - framed);
    return ClampToInt(n);
}

int SimulatedSensor::SendFeatureReport(const std::uint8_t* data, std::size_t length)
{
    RunNextTransferAction();
    std::lock_guard lock(lock_);
    ++writes_;
    if (ConsumeFailure() || !data || !CanCarryRecord(length) || data[0] != kReportId)
        return -1;

    sBaseCmd record;
    std::memcpy(&record, data + 1, sBaseCmd::kSize);
    received_.push_back(record);
    if (record.ComID == kComSettings) {
        state_.SetKeptSettings(DecodeSettingsCommand(record));
        UpdateLevelOut();
    }
    return ClampToInt(length);
}

SensorState SimulatedSensor::State() const
{
    std::lock_guard lock(lock_);
    return state_;
}

void SimulatedSensor::SetState(const SensorState& state)
{
    std::lock_guard lock(lock_);
    state_ = state;
    UpdateLevelOut();
}

void SimulatedSensor::SetReading(std::uint8_t temp, std::uint8_t hum)
{
    std::lock_guard lock(lock_);
    state_.Temp = temp;
    state_.Hum = hum;
    UpdateLevelOut();
}

void SimulatedSensor::FailNextTransfers(int n)
{
    std::lock_guard lock(lock_);
    failNext_ = std::max(n, 0);
}

void SimulatedSensor::SetWrongMarker(bool wrong)
{
    std::lock_guard lock(lock_);
    wrongMarker_ = wrong;
}

void SimulatedSensor::SetFeatureReportByteLength(std::uint16_t length)
{
    std::lock_guard lock(lock_);
    featureLength_ = length;
}

std::uint16_t SimulatedSensor::FeatureReportByteLength() const
{
    std::lock_guard lock(lock_);
    return featureLength_;
}

void SimulatedSensor::OnNextTransfer(std::function<void()> action)
{
    std::lock_guard lock(lock_);
    onNextTransfer_ = std::move(action);
}

std::vector<sBaseCmd> SimulatedSensor::ReceivedCommands() const
{
    std::lock_guard lock(lock_);
    return received_;
}

std::vector<sBaseCmd> SimulatedSensor::TakeReceivedCommands()
{
    std::vector<sBaseCmd> taken;
    std::lock_guard lock(lock_);
    taken.swap(received_);
    return taken;
}

int SimulatedSensor::ReadCount() const
{
    std::lock_guard lock(lock_);
    return reads_;
}

int SimulatedSensor::WriteCount() const
{
    std::lock_guard lock(lock_);
    return writes_;
}

void SimulatedSensor::UpdateLevelOut()
{
    state_.LevelOut =
        level_.Update(state_.Temp, state_.Hum, state_.Ton, state_.Toff, state_.Hon, state_.Hoff, state_.ActLevel);
}
