#pragma once

#include <string>
#include <vector>

// Makes the console show the UTF-8 the programs print ("°C"); Windows
// consoles start on a legacy code page. Nothing to do elsewhere.
void UseUtf8Console();

// The arguments after the program name, in UTF-8. Windows hands argv over in
// the ANSI code page, which loses what it cannot spell, so there they come
// from the wide command line; elsewhere argv is taken as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
