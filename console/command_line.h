// The console program's command line as UTF-8, the program's name first, as the shared code takes
// it: on Linux argv as it is; on Windows the command line as the system keeps it, in UTF-16,
// since argv holds it in the ANSI code page, where a name beyond that code page is lost ("Ωmega"
// turns into "Omega"). One implementation per platform (console/unix/, console/windows/).
#pragma once

#include <string>
#include <vector>

namespace tarvelo {

std::vector<std::string> command_line(int argc, char* argv[]);

}  // namespace tarvelo
