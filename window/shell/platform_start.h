#pragma once

// Qt ends the process with abort() (status 134, "Reinstalling the
// application may fix this problem") when no platform plugin starts: no
// DISPLAY, a display that does not answer, -platform or QT_QPA_PLATFORM
// naming one that is not there. Between these two calls such an end becomes
// what the usage promises instead: a line in the window's language on what
// is missing and how to give it, and status 1.
//
// Watches from before QApplication's constructor, which starts the
// platform: returns argc, so that it can run in the constructor's argument
// list.
int& WatchPlatformStart(int& argc, char** argv);
// The platform is up: Qt's messages go where they went before.
void EndPlatformStartWatch();
