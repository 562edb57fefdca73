#include "hid_platform_installation.h"

#include "hid_platform.h"

HidPlatformInstallation::HidPlatformInstallation(HidBackend& backend, HidEventLoop& loop) noexcept
{
    HidPlatform::Install(&backend, &loop);
}

HidPlatformInstallation::~HidPlatformInstallation()
{
    HidPlatform::Install(nullptr, nullptr);
}
