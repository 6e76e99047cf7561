#include "console/terminal.h"

#include <io.h>

namespace tarvelo {

bool is_terminal(int fd) { return ::_isatty(fd) != 0; }

// A process has one console: two streams that both reach a terminal reach that one.
bool shares_terminal(int a, int b) { return is_terminal(a) && is_terminal(b); }

}  // namespace tarvelo
