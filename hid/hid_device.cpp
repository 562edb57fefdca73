#include "hid_device.h"

#include <utility>

HidDevice::HidDevice(HidBackend& backend, HidDeviceInfo info)
    : backend_(backend), info_(std::move(info)), attributes_{info_.VendorID, info_.ProductID}
{ }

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

HidTransfer HidDevice::GetFeature(void* report, std::size_t size)
{
    if (!report || size == 0)
        return HidTransfer::Failed(HidFailure::Io, "no buffer for the report");
    std::lock_guard lock(ioLock_);
    HidTransfer ready = ReadyForTransfer();
    if (!ready.Ok())
        return ready;
    HidTransfer got = handle_->GetFeatureReport(static_cast<std::uint8_t*>(report), size);
    // A backend that claims more than the buffer holds is not believed.
    if (got.Ok() && got.Bytes > size)
        return HidTransfer::Failed(HidFailure::Io, "the device claimed a longer report than was asked for");
    return got;
}

HidTransfer HidDevice::SetFeature(const void* report, std::size_t size)
{
    if (!report || size == 0)
        return HidTransfer::Failed(HidFailure::Io, "no report to send");
    std::lock_guard lock(ioLock_);
    HidTransfer ready = ReadyForTransfer();
    if (!ready.Ok())
        return ready;
    return handle_->SendFeatureReport(static_cast<const std::uint8_t*>(report), size);
}

HidTransfer HidDevice::ReadyForTransfer()
{
    if (!checkedOut_)
        return HidTransfer::Failed(HidFailure::Io, "the device is not checked out");
    HidOpenResult failure;
    if (!OpenHandleLocked(&failure)) {
        // A transfer never waits for access: refused for now is refused.
        const HidFailure kind = failure.Failure == HidFailure::AccessPending ? HidFailure::NoAccess : failure.Failure;
        return HidTransfer::Failed(kind, std::move(failure.Message));
    }
    return HidTransfer::Moved(0);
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
            *failure = HidOpenResult::Failed(HidFailure::Gone, "the device is gone");
        return false;
    }
    HidOpenResult opened = backend_.Open(info_.Path);
    if (!opened.Ok()) {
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
