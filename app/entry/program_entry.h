#pragma once

#include <string>
#include <string_view>
#include <vector>

// What every program's main does first, the same way everywhere: the user's
// locale for text (numbers that are read back never follow it), a console
// that shows UTF-8, and the arguments after the program name in UTF-8.
std::vector<std::string> StartProgram(int argc, char** argv);

// The arguments as the option parsers take them; they point into args.
std::vector<std::string_view> ArgumentViews(const std::vector<std::string>& args);

// "sotra-probe 1.2.0": what --version prints, one line.
std::string VersionLine(std::string_view program);

// What a bad command line prints on stderr: the reason, then one line naming
// --help, as command-line tools do; the whole help would scroll the reason
// out of view.
std::string BadCommandLineText(std::string_view program, std::string_view reason);
