#pragma once

#include <functional>

class Application;
class HidBackend;
class TMainForm;

// Runs the program on a HID backend: installs it with a QtHidEventLoop as the
// HID platform, creates the main window MainForm, lets `beforeShow` see it,
// shows it (which makes the link) and runs the event loop until the window
// closes. Returns the event loop's exit code. Exceptions from the start-up
// reach the caller; those from handlers while the loop runs are shown by the
// application and the loop goes on.
// With inTray the window stays hidden behind the tray icon, where the
// desktop has a tray; without one it is shown all the same.
// What the first frame need not wait for (the tray icon, and `afterShown`:
// the history store) comes once that frame is on the screen; started in the
// tray, at once.
int RunMainForm(Application& app, HidBackend& backend, const std::function<void(TMainForm&)>& beforeShow = {},
    bool inTray = false, const std::function<void(TMainForm&)>& afterShown = {});
