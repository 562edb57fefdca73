#pragma once

#include <string>

#include "hid_backend.h"

// The one place this backend reads errno's meaning: what an error number
// says to the user (no access, gone, anything else) with the system's text.
HidFailure ErrnoFailure(int error) noexcept;
HidTransfer FailedTransfer(int error);
// A failed open of the hidraw node, in the words the user sees. A refusal
// that may yet be lifted (mayBeGrantedSoon: a young node whose udev rule
// may not have run) is AccessPending.
HidOpenResult FailedOpen(const std::string& node, int error, bool mayBeGrantedSoon = false);
