#include "hid_device.h"

#include <utility>

#include "base_cmd.h"

HidDevice::HidDevice(HidBackend& backend, HidDeviceInfo info)
    : backend_(backend), info_(std::move(info)), attributes_{info_.VendorID, info_.ProductID}
{
}

HidDevice::~HidDevice()
{
    Close();
}

void HidDevice::Caps(HidCaps& caps)
{
    std::lock_guard lock(ioLock_);
    // A gone device has nothing more to say; its kept answer still holds.
    if (!capsKnown_ && pluggedIn_.load()) {
        caps_.FeatureReportByteLength = backend_.FeatureReportByteLength(info_.Path);
        capsKnown_ = caps_.FeatureReportByteLength != 0;
    }
    caps = capsKnown_ ? caps_ : HidCaps{};
}

bool HidDevice::GetFeature(void* report, std::size_t size)
{
    if (!report || size == 0)
        return false;
    std::lock_guard lock(ioLock_);
    if (!checkedOut_ || !OpenHandleLocked(nullptr))
        return false;
    const int got = handle_->GetFeatureReport(static_cast<std::uint8_t*>(report), size);
    // A report too short to hold the record is as good as none.
    return got >= static_cast<int>(kMinFeatureReportLength) && static_cast<std::size_t>(got) <= size;
}

bool HidDevice::SetFeature(const void* report, std::size_t size)
{
    if (!report || size == 0)
        return false;
    std::lock_guard lock(ioLock_);
    if (!checkedOut_ || !OpenHandleLocked(nullptr))
        return false;
    return handle_->SendFeatureReport(static_cast<const std::uint8_t*>(report), size) >= 0;
}

bool HidDevice::OpenHandle(HidOpenResult* failure)
{
    std::lock_guard lock(ioLock_);
    return OpenHandleLocked(failure);
}

bool HidDevice::OpenHandleLocked(HidOpenResult* failure)
{
    if (handle_)
        return true;
    if (!pluggedIn_.load()) {
        if (failure)
            failure->Error = "the device is gone";
        return false;
    }
    HidOpenResult opened = backend_.Open(info_.Path);
    if (!opened.Handle) {
        if (failure)
            *failure = std::move(opened);
        return false;
    }
    handle_ = std::move(opened.Handle);
    return true;
}

void HidDevice::Close()
{
    std::lock_guard lock(ioLock_);
    handle_.reset();
}

void HidDevice::MarkGone()
{
    // Under the lock, so a transfer running on the worker finishes with the
    // handle first and none that comes after can reopen it.
    std::lock_guard lock(ioLock_);
    pluggedIn_.store(false);
    handle_.reset();
}

void HidDevice::SetCheckedOut(bool checkedOut)
{
    std::lock_guard lock(ioLock_);
    checkedOut_ = checkedOut;
    // Given back: closed in the same step, so a transfer still running on
    // another thread cannot open it again between the close and the flag.
    if (!checkedOut)
        handle_.reset();
}
