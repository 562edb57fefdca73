#pragma once

// The Win32 headers the backend uses, in the order they need. MinGW's HID
// headers declare their functions without C linkage, so they are wrapped
// here (a second extern "C", as the Windows SDK may have, does no harm).

#include <windows.h>

#include <dbt.h>
#include <setupapi.h>

extern "C" {
#include <hidsdi.h>
}
