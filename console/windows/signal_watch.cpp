#include "console/signal_watch.h"

namespace tarvelo {

// Windows has no signalfd: Ctrl+C ends the program as the system does by default, and what was
// committed stays.
struct SignalWatch::Mask {};

SignalWatch::SignalWatch() = default;
SignalWatch::~SignalWatch() = default;
bool SignalWatch::pending() const { return false; }
int SignalWatch::take() { return 0; }

}  // namespace tarvelo
