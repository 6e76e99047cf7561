#include "console/windows/command_line.h"

// shellapi.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <memory>

#include "console/command_line.h"
#include "console/windows/utf16.h"

namespace tarvelo {
namespace {

struct LocalFreer {
  void operator()(wchar_t** arguments) const { LocalFree(arguments); }
};

}  // namespace

std::vector<std::string> arguments_of(const wchar_t* command_line) {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFreer> arguments(CommandLineToArgvW(command_line, &count));
  if (!arguments) return {};
  std::vector<std::string> utf8;
  for (int i = 0; i < count; ++i) utf8.push_back(utf8_of(arguments.get()[i]));
  return utf8;
}

std::vector<std::string> command_line(int argc, char* argv[]) {
  std::vector<std::string> arguments = arguments_of(GetCommandLineW());
  // The ANSI ones are better than none.
  if (arguments.empty()) arguments.assign(argv, argv + argc);
  return arguments;
}

}  // namespace tarvelo
