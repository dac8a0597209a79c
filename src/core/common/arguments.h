#pragma once
// A program's command-line arguments as UTF-8, on every system.
#include <string>
#include <vector>

namespace qx {

// The arguments after the program's name. Windows hands main() its ANSI code page, which cannot
// hold every name a folder may have, so there they are taken from the wide command line.
std::vector<std::string> utf8_arguments(int argc, char** argv);

} // namespace qx
