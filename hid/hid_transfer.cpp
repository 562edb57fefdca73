#include "hid_backend.h"

#include <utility>

const char* HidFailureName(HidFailure failure) noexcept
{
    switch (failure) {
    case HidFailure::None: return "no failure";
    case HidFailure::NoAccess: return "no access";
    case HidFailure::Gone: return "gone";
    case HidFailure::Io: return "I/O error";
    case HidFailure::AccessPending: return "access pending";
    }
    return "I/O error";
}

HidOpenResult HidOpenResult::Opened(std::unique_ptr<HidHandle> handle)
{
    if (!handle)
        return Failed(HidFailure::Io, "cannot open the device");
    return {std::move(handle), HidFailure::None, {}};
}

HidOpenResult HidOpenResult::Failed(HidFailure failure, std::string message)
{
    if (message.empty())
        message = "cannot open the device";
    return {nullptr, failure == HidFailure::None ? HidFailure::Io : failure, std::move(message)};
}
