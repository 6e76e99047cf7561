// Whether the console's streams reach a terminal: one implementation per platform
// (console/unix/, console/windows/).
#pragma once

namespace tarvelo {

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Whether the descriptor `fd` is a terminal.
bool is_terminal(int fd);

// Whether both descriptors reach one and the same terminal.
bool shares_terminal(int a, int b);

}  // namespace tarvelo
