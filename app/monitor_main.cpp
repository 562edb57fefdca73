// sotra-monitor: the window for a Sotra Sens sensor on a real USB port.

#include <memory>
#include <stdexcept>

#include "application.h"
#include "hid_backend.h"
#include "log_routing.h"
#include "m_string.h"
#include "platform_backend.h"
#include "run_main_form.h"

int main(int argc, char** argv)
{
    SetUpLocaleOnce();
    Application app(argc, argv);
    InstallLogRouting();
    try {
        const std::unique_ptr<HidBackend> backend = MakePlatformBackend();
        if (!backend)
            throw std::runtime_error("No HID support on this system");
        return RunMainForm(app, *backend);
    } catch (...) {
        // A failed start-up is shown, then ends the program.
        app.ShowCurrentException();
        return 1;
    }
}
