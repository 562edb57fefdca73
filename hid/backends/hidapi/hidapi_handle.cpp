#include "hidapi_handle.h"

#include <algorithm>
#include <cerrno>

#include "errno_failure.h"

HidapiHandle::HidapiHandle(std::shared_ptr<HidapiSession> session, hid_device* device)
    : session_(std::move(session)), device_(device, Closer{session_.get()})
{ }

HidTransfer HidapiHandle::GetFeatureReport(std::uint8_t* data, std::size_t length)
{
    if (gone_)
        return FailedTransfer(ENODEV);
    if (data == nullptr || length == 0)
        return FailedTransfer(EINVAL);
    errno = 0;
    const int result = session_->Calls().GetFeatureReport(device_.get(), data, length);
    return Checked(result, errno, length);
}

HidTransfer HidapiHandle::SendFeatureReport(const std::uint8_t* data, std::size_t length)
{
    if (gone_)
        return FailedTransfer(ENODEV);
    if (data == nullptr || length == 0)
        return FailedTransfer(EINVAL);
    errno = 0;
    const int result = session_->Calls().SendFeatureReport(device_.get(), data, length);
    return Checked(result, errno, length);
}

HidTransfer HidapiHandle::Checked(int result, int error, std::size_t length)
{
    if (result < 0) {
        HidTransfer failed = FailedTransfer(error);
        if (failed.Failure == HidFailure::Gone)
            gone_ = true;
        return failed;
    }
    // The kernel never reports more than the buffer; the cap keeps a
    // misbehaving library from sending a caller past its end.
    return HidTransfer::Moved(std::min(static_cast<std::size_t>(result), length));
}
