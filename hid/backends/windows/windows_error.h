#pragma once

#include <string>

#include "windows_hid_api.h"

#include "hid_backend.h"

// Win32 error codes put into words for the user.

// The system's own wording of the error, without the trailing full stop and
// line break, followed by its code: "Access is denied (error 5)".
std::string SystemErrorText(DWORD error);

// The one place this backend reads an error code's meaning: no access, gone,
// or anything else.
HidFailure ErrorFailure(DWORD error) noexcept;
// A failed transfer with the system's words for error.
HidTransfer FailedTransfer(DWORD error);

// What a failed open of the device at path tells the controller: the kind
// the error gives, and for access denied what the user can do about it.
// Windows has no rule that grants access later, so a refusal is final.
HidOpenResult OpenFailure(const std::string& path, DWORD error);
