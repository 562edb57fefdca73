#pragma once

class HidBackend;
class HidEventLoop;

// The process-wide backend and event loop that a HidController made without
// arguments uses. The app installs them before it creates the link; tests
// install a simulated backend and a manual loop. Install them on the UI
// thread while no controller exists; HidPlatformInstallation does both for a
// scope.
namespace HidPlatform {
void Install(HidBackend* backend, HidEventLoop* loop) noexcept;
HidBackend* Backend() noexcept;
HidEventLoop* EventLoop() noexcept;
} // namespace HidPlatform
