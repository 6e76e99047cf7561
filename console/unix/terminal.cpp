#include "console/terminal.h"

#include <unistd.h>

#include <string>

namespace tarvelo {

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

bool shares_terminal(int a, int b) {
  if (!::isatty(a) || !::isatty(b)) return false;
  const char* name_a = ::ttyname(a);
  if (name_a == nullptr) return true;
  const std::string first = name_a;  // ttyname's buffer is reused by the next call
  const char* name_b = ::ttyname(b);
  return name_b == nullptr || first == name_b;
}

// Every terminal emulator takes "erase to the end of the line".
TerminalLine terminal_line(int) { return {}; }

}  // namespace tarvelo
