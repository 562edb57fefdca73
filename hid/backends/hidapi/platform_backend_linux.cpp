#include "hidapi_backend.h"
#include "platform_backend.h"

std::unique_ptr<HidBackend> MakePlatformBackend()
{
    HidapiBackend::System system;
    system.Hidapi = MakeHidapiLibraryCalls();
    system.Nodes = MakeSysfsHidrawNodes();
    system.Udev = MakeLibudevCalls();
    return std::make_unique<HidapiBackend>(std::move(system));
}
