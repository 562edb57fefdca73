#pragma once

#include <memory>

class HidBackend;

// The backend that serves real devices on this platform: hidapi with udev
// hot-plug on Linux, the Windows HID API on Windows. Each real backend's
// folder defines it; it is linked into the monitor and sotra-probe only.
std::unique_ptr<HidBackend> MakePlatformBackend();
