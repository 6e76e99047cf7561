// Thrown when the descriptor a session watches for an interruption became readable (the console
// watches its signals there): the statement under way was cancelled, or not carried out, and the
// session closed.
// An interruption is no failure of the run, so it derives from no failure type and no handler of
// failures catches it; only the front end that asked for it does.
#pragma once

namespace tarvelo {

struct Interrupted {};

}  // namespace tarvelo
