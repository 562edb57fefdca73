#include "qt_arguments.h"

#include <algorithm>
#include <array>

namespace {

// QGuiApplication's, the X11 platform's and QApplication's arguments.
constexpr std::array<std::string_view, 16> kWithValue = {"platform", "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry", "name", "title", "visual",
    "style", "stylesheet", "qmljsdebugger"};
constexpr std::array<std::string_view, 5> kFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
// The only ones Qt also reads as "-name=value"; for the others Qt would
// ignore that form, so it is left to the program's parser to refuse.
constexpr std::array<std::string_view, 3> kInlineValue = {"style", "stylesheet", "qmljsdebugger"};
// Values that are free text, so may begin with a dash; every other value is a
// name, a path or a number, and a dash there is the next option.
constexpr std::array<std::string_view, 2> kFreeText = {"qwindowtitle", "title"};

bool Contains(const auto& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

SortedArguments SortOutQtArguments(const std::vector<std::string_view>& args)
{
    SortedArguments sorted;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") { // the rest is the program's
            sorted.Own.insert(sorted.Own.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        std::string_view name = arg;
        if (name.starts_with("--"))
            name.remove_prefix(2);
        else if (name.starts_with("-"))
            name.remove_prefix(1);
        else
            name = {};
        const std::size_t equals = name.find('=');
        const bool inlineValue = equals != std::string_view::npos;
        if (inlineValue)
            name = name.substr(0, equals);
        if (!name.empty() && Contains(kWithValue, name) && (!inlineValue || Contains(kInlineValue, name))) {
            sorted.Qt.push_back(arg);
            if (!inlineValue) {
                const bool last = i + 1 == args.size();
                if (last || (args[i + 1].starts_with("-") && !Contains(kFreeText, name))) {
                    sorted.Error = std::string(arg) + " takes a value" +
                        (last ? std::string() : ", not the option '" + std::string(args[i + 1]) + "'");
                    return sorted;
                }
                sorted.Qt.push_back(args[++i]);
            }
        } else if (!name.empty() && !inlineValue && Contains(kFlags, name)) {
            sorted.Qt.push_back(arg);
        } else {
            sorted.Own.push_back(arg);
        }
    }
    return sorted;
}
