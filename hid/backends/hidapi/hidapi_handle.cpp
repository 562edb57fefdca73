#include "hidapi_handle.h"

#include <algorithm>
#include <cerrno>

#include "base_cmd.h"

HidapiHandle::HidapiHandle(std::shared_ptr<HidapiSession> session, hid_device* device)
    : session_(std::move(session)), device_(device, Closer{session_.get()})
{
}

int HidapiHandle::GetFeatureReport(std::uint8_t* data, std::size_t length)
{
    if (gone_ || data == nullptr || length == 0)
        return -1;
    errno = 0;
    const int result = session_->Calls().GetFeatureReport(device_.get(), data, length);
    return Checked(result, errno, length);
}

int HidapiHandle::SendFeatureReport(const std::uint8_t* data, std::size_t length)
{
    if (gone_ || data == nullptr || length == 0)
        return -1;
    errno = 0;
    const int result = session_->Calls().SendFeatureReport(device_.get(), data, length);
    return Checked(result, errno, length);
}

int HidapiHandle::Checked(int result, int error, std::size_t length)
{
    if (result < 0) {
        if (error == ENODEV)
            gone_ = true;
        return -1;
    }
    // Fewer bytes than the report ID and a whole record is no transfer at all.
    const auto moved = static_cast<std::size_t>(result);
    if (moved < kMinFeatureReportLength)
        return -1;
    return static_cast<int>(std::min(moved, length));
}
