#pragma once

#include "hid_backend.h"

// The one place this backend reads errno's meaning: what an error number
// says to the user (no access, gone, anything else) with the system's text.
HidFailure ErrnoFailure(int error) noexcept;
HidTransfer FailedTransfer(int error);
