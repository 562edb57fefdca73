/*
 * Turns Qt's fatal end, when no platform plugin starts, into a readable line and exit status 1.
 * WatchPlatformStart records the program name and the asked-for platform in one shared Watch and
 * installs WatchMessage as Qt's message handler. EndPlatformStartWatch puts the earlier handler
 * back. A fatal message is explained from the Watch, Qt's text and the display variables.
 */
#include "platform_start.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QtGlobal>

namespace {

struct Watch {
    QtMessageHandler Previous = nullptr;
    std::string Program; // the executable's name, for the message
    std::string Platform; // asked for by -platform or QT_QPA_PLATFORM; empty: Qt's default
};

Watch& TheWatch()
{
    static Watch watch;
    return watch;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Strips any directory and a trailing .exe, so "/usr/bin/tool.exe" gives "tool"; a null or empty
// name gives a fixed fallback.
std::string ProgramName(const char* path)
{
    std::string_view name = path != nullptr ? path : "";
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (name.ends_with(".exe"))
        name.remove_suffix(4);
    return name.empty() ? std::string("sotra-monitor") : std::string(name);
}

// As Qt reads it: the last -platform (or --platform) with a value, else the
// environment.
std::string AskedPlatform(int argc, char** argv)
{
    std::string platform;
    // The bound i + 1 < argc means a flag in last place, which has no value, is never read. For
    // "prog -platform xcb -platform offscreen" the result is "offscreen".
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg == "--platform")
            platform = argv[++i];
    }
    return platform.empty() ? Environment("QT_QPA_PLATFORM") : platform;
}

// The plugins Qt lists in its message ("Available platform plugins are:
// minimal, offscreen, xcb."), or nothing when it lists none.
std::string AvailablePlatforms(const std::string& qtText)
{
    static constexpr std::string_view kListed = "Available platform plugins are: ";
    // From "...Available platform plugins are: minimal, offscreen, xcb.\n..." this keeps the rest
    // of that line and trims the trailing stop and spaces, giving "minimal, offscreen, xcb".
    const std::size_t start = qtText.find(kListed);
    if (start == std::string::npos)
        return {};
    std::string listed = qtText.substr(start + kListed.size());
    listed = listed.substr(0, listed.find('\n'));
    while (!listed.empty() && (listed.back() == '.' || listed.back() == ' '))
        listed.pop_back();
    return listed;
}

bool Lists(const std::string& available, const std::string& platform)
{
    // Wrapping the list as ", minimal, xcb," makes " xcb," match whole names only; "xc" finds no "
    // xc,".
    return (", " + available + ",").find(" " + platform + ",") != std::string::npos;
}

std::string WhyNoDisplay(const Watch& watch, const std::string& qtText)
{
    // An asked platform is called missing only when Qt's list is known and lacks it; otherwise it
    // is reported as failing to start.
    if (!watch.Platform.empty()) {
        const std::string available = AvailablePlatforms(qtText);
        if (!available.empty() && !Lists(available, watch.Platform))
            return "в Qt нет платформы «" + watch.Platform + "» (есть: " + available + ")";
        return "платформа Qt «" + watch.Platform + "» не запустилась";
    }
    const std::string display = Environment("DISPLAY");
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    // Without an asked platform, the cause is found in the display variables: neither is set, or
    // the ones that are set are named.
    if (display.empty() && wayland.empty())
        return "не заданы ни DISPLAY, ни WAYLAND_DISPLAY";
    std::string given;
    if (!display.empty())
        given = "DISPLAY=" + display;
    if (!wayland.empty())
        given += (given.empty() ? "" : ", ") + ("WAYLAND_DISPLAY=" + wayland);
    return "Qt не смог открыть дисплей (" + given + ")";
}

void WatchMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const Watch& watch = TheWatch();
    if (type != QtFatalMsg) {
        watch.Previous(type, context, message);
        return;
    }
    // Qt would abort() once this returns: say it in words and end here, with
    // the process half made, so without running any destructor.
    const std::string qtText = message.toStdString();
    std::string text;
    // Only fatal messages about the platform plugin get the explanation and hints; other fatal
    // text follows the program name as it is.
    if (qtText.find("platform plugin") != std::string::npos) {
        text = watch.Program + ": нет дисплея, окну негде открыться: " + WhyNoDisplay(watch, qtText) +
            ".\nЗапустите программу в графическом сеансе или укажите дисплей: DISPLAY=:0 " + watch.Program +
            "; без окна на экране: " + watch.Program + " -platform offscreen.\n";
    } else {
        text = watch.Program + ": " + qtText + "\n";
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    // _Exit runs no destructors or atexit handlers, which is why stderr is flushed by hand first.
    std::_Exit(1);
}

} // namespace

int& WatchPlatformStart(int& argc, char** argv)
{
    Watch& watch = TheWatch();
    watch.Program = ProgramName(argc > 0 ? argv[0] : nullptr);
    watch.Platform = AskedPlatform(argc, argv);
    // The handler must be in place before QApplication's constructor starts the platform.
    watch.Previous = qInstallMessageHandler(WatchMessage);
    return argc;
}

void EndPlatformStartWatch()
{
    qInstallMessageHandler(TheWatch().Previous);
}
