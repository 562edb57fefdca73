#include "platform_backend.h"

#include "windows_hid_backend.h"

std::unique_ptr<HidBackend> MakePlatformBackend()
{
    return std::make_unique<WindowsHidBackend>();
}
