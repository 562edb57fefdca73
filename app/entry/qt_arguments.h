#pragma once

#include <string>
#include <string_view>
#include <vector>

// The window programs parse their own options before Qt starts (so --help
// needs no display), yet Qt's own arguments (-platform offscreen, -style
// Fusion, -reverse, ...) must still reach Qt untouched. This sorts them out.
struct SortedArguments {
    std::vector<std::string_view> Own; // for the program's option parser
    std::vector<std::string_view> Qt; // left for QApplication, which reads them from argv
    // A Qt argument without its value (last, or followed by an option, which
    // Qt would swallow as the value: "-platform --tray"); then the sorting
    // stopped there, and the command line is bad.
    std::string Error;
};

// Exit status of the window programs for a bad command line (the window's own
// status is 0, or 1 when it cannot start).
inline constexpr int kWindowBadCommandLine = 2;

// Qt's documented arguments, with one or two dashes; those taking a value
// take it as the next argument (-style and -stylesheet also after "=", as in
// Qt), which begins with a dash only for a window title.
SortedArguments SortOutQtArguments(const std::vector<std::string_view>& args);
