#include "errno_failure.h"

#include <cerrno>
#include <system_error>

HidFailure ErrnoFailure(int error) noexcept
{
    switch (error) {
    case EACCES:
    case EPERM: return HidFailure::NoAccess;
    case ENOENT:
    case ENODEV:
    case ENXIO: return HidFailure::Gone;
    default: return HidFailure::Io;
    }
}

HidTransfer FailedTransfer(int error)
{
    // hidapi does not always leave errno set; say so rather than "Success".
    std::string message = error != 0 ? std::generic_category().message(error) : std::string("unknown error");
    return HidTransfer::Failed(ErrnoFailure(error), std::move(message));
}

HidOpenResult FailedOpen(const std::string& node, int error, bool mayBeGrantedSoon)
{
    switch (const HidFailure failure = ErrnoFailure(error)) {
    case HidFailure::NoAccess:
        return HidOpenResult::Failed(mayBeGrantedSoon ? HidFailure::AccessPending : failure,
            "permission denied on " + node + ": install the udev rule 70-sotra-sens.rules");
    case HidFailure::Gone: return HidOpenResult::Failed(failure, node + " is gone: the device was unplugged");
    default:
        const std::string words = error != 0 ? std::generic_category().message(error) : std::string("unknown error");
        return HidOpenResult::Failed(failure, "cannot open " + node + ": " + words);
    }
}
