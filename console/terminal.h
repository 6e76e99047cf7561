// Whether the console's streams reach a terminal, and how a line is redrawn on it: one
// implementation per platform (console/unix/, console/windows/).
#pragma once

#include <cstddef>

namespace tarvelo {

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Whether the descriptor `fd` is a terminal (on Windows a console: the null device is none).
bool is_terminal(int fd);

// Whether both descriptors reach one and the same terminal.
bool shares_terminal(int a, int b);

// How the progress bar redraws its line on a terminal.
struct TerminalLine {
  // Erased by an escape sequence; otherwise blanks are written over it, for Windows consoles
  // show escape sequences as text where they do not take them (Windows 7, wine).
  bool erased_by_escape = true;
  // A line of this many characters or more would wrap, which no carriage return could take back;
  // 0 when unknown.
  std::size_t columns = 0;
};

// The line of the terminal behind `fd`.
TerminalLine terminal_line(int fd);

}  // namespace tarvelo
