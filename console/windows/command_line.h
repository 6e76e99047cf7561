// The Windows side of console/command_line.h, apart for its tests.
#pragma once

#include <string>
#include <vector>

namespace tarvelo {

// The arguments of a Windows command line, split as the system splits them
// (CommandLineToArgvW), each as UTF-8. Empty when the system cannot split it.
std::vector<std::string> arguments_of(const wchar_t* command_line);

}  // namespace tarvelo
