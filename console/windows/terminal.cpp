#include "console/terminal.h"

#include <io.h>
#include <windows.h>

namespace tarvelo {
namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

// The C runtime's _isatty says yes to any character device, the null device too; only a console
// has a console mode.
bool is_terminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(handle_of(fd), &mode) != 0;
}

// A process has one console: two streams that both reach a terminal reach that one.
bool shares_terminal(int a, int b) { return is_terminal(a) && is_terminal(b); }

// Blanks, even where the console would take escape sequences once asked (Windows 10 and later):
// wine's console says it does and still shows them as text, and blanks do on every console.
TerminalLine terminal_line(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!GetConsoleScreenBufferInfo(handle_of(fd), &screen) || screen.dwSize.X <= 0) {
    return {.erased_by_escape = false};
  }
  return {.erased_by_escape = false, .columns = static_cast<std::size_t>(screen.dwSize.X)};
}

}  // namespace tarvelo
