// A moment as the clock on the wall shows it, in the system's time zone, to the minute:
// "2027-01-04 22:30". One implementation per platform (console/unix/, console/windows/), as each
// has its own thread-safe conversion to local time.
#pragma once

#include <chrono>
#include <string>

namespace tarvelo {

std::string local_minute(std::chrono::system_clock::time_point time);

}  // namespace tarvelo
