#pragma once

class HidBackend;
class HidEventLoop;

// Installs a backend and loop as HidPlatform's for as long as it lives, and
// takes them down again however the scope ends. Make it on the UI thread
// before any controller and let it outlive them all (declare it before the
// window or link that makes one).
class HidPlatformInstallation {
public:
    HidPlatformInstallation(HidBackend& backend, HidEventLoop& loop) noexcept;
    ~HidPlatformInstallation();
    HidPlatformInstallation(const HidPlatformInstallation&) = delete;
    HidPlatformInstallation& operator=(const HidPlatformInstallation&) = delete;
};
