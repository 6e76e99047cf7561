#include "app/standard_streams.h"

namespace tarvelo {

// Nothing can take the numbers of the standard streams on Windows: the C runtime keeps 0, 1 and
// 2 for them even when the program was started without them, and a socket is a handle of its own,
// never a C runtime descriptor.
void open_closed_standard_descriptors() {}

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails by itself.
void ignore_broken_pipes() {}

}  // namespace tarvelo
