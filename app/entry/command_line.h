#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

// Every program's options go through CLI11, so they all take "--flag value"
// and "--flag=value" alike. The parser's own help is switched off: each
// program writes its --help by hand, as its manual page is made from it.
void PrepareCommandLine(CLI::App& app);

// Parses the arguments after the program name; false with a one-line reason
// for an argument that is unknown, lacks its value or comes twice where it
// may not.
bool ParseCommandLine(CLI::App& app, const std::vector<std::string_view>& args, std::string& error);

// A whole number from first to last, digits only (no sign, no spaces, never
// the locale's digit grouping).
bool ParseWholeNumber(std::string_view text, long first, long last, long& value);
