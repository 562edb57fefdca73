/*
 * Start-up helpers that each program's main shares: StartProgram sets the locale and console
 * before turning argv into UTF-8 strings, and the text helpers build the --version line and the
 * bad-command-line message.
 */
#include "program_entry.h"

#include "m_string.h"
#include "utf8_console.h"

std::vector<std::string> StartProgram(int argc, char** argv)
{
    SetUpLocaleOnce();
    UseUtf8Console();
    return Utf8Arguments(argc, argv);
}

std::vector<std::string_view> ArgumentViews(const std::vector<std::string>& args)
{
    return {args.begin(), args.end()};
}

std::string VersionLine(std::string_view program)
{
    return std::string(program) + " " + SOTRA_VERSION;
}

std::string BadCommandLineText(std::string_view program, std::string_view reason)
{
    const std::string name(program);
    return name + ": " + std::string(reason) + "\nTry '" + name + " --help' for more information.\n";
}
