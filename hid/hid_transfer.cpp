#include "hid_backend.h"

const char* HidFailureName(HidFailure failure) noexcept
{
    switch (failure) {
    case HidFailure::None: return "no failure";
    case HidFailure::NoAccess: return "no access";
    case HidFailure::Gone: return "gone";
    case HidFailure::Io: return "I/O error";
    }
    return "I/O error";
}
