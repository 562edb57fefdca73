/*
 * Off Windows the console needs nothing, and each argument after argv[0] is copied as it is.
 */
#include "utf8_console.h"

void UseUtf8Console() { }

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}
