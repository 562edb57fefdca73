#include "hid_platform.h"

namespace {
// Set on the UI thread while no controller exists, read when one is made.
HidBackend* g_backend = nullptr;
HidEventLoop* g_loop = nullptr;
} // namespace

namespace HidPlatform {

void Install(HidBackend* backend, HidEventLoop* loop) noexcept
{
    g_backend = backend;
    g_loop = loop;
}

HidBackend* Backend() noexcept
{
    return g_backend;
}

HidEventLoop* EventLoop() noexcept
{
    return g_loop;
}

} // namespace HidPlatform
