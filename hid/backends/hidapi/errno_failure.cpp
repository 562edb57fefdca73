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
