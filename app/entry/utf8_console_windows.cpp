/*
 * On Windows the console's output code page becomes UTF-8. The arguments are rebuilt from the wide
 * command line, each converted to UTF-8, and the ANSI argv is used only when that split fails.
 */
#include "utf8_console.h"

#include <memory>

#include <windows.h>

#include <shellapi.h>

void UseUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
}

namespace {

std::string ToUtf8(const wchar_t* text)
{
    // Passing length -1 makes size count the terminating zero. So 1 means an empty string and 0 a
    // failed conversion, and both give an empty result.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the terminating zero
    return out;
}

struct LocalFreeDeleter {
    void operator()(wchar_t** p) const { LocalFree(p); }
};

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    int count = 0;
    // The deleter frees the array with LocalFree. Element 0 is the program name and is skipped, as
    // argv[0] is.
    const std::unique_ptr<wchar_t*, LocalFreeDeleter> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> args;
    if (!wide) {
        // Without the wide line the ANSI one is still better than nothing.
        for (int i = 1; i < argc; ++i)
            args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 1; i < count; ++i)
        args.push_back(ToUtf8(wide.get()[i]));
    return args;
}
