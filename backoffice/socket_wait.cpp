/*
 * Waits on a socket with poll, against a deadline and an optional interrupt descriptor, and reads
 * the error a connect left behind.
 */
#include "backoffice/socket_wait.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace tarvelo {
namespace {

short events_of(Direction direction) {
  switch (direction) {
    case Direction::kRead:
      return POLLIN;
    case Direction::kWrite:
      return POLLOUT;
    case Direction::kEither:
      return POLLIN | POLLOUT;
  }
  return POLLIN;
}

}  // namespace

Waited wait_for_socket(int socket, Direction direction,
                       std::optional<std::chrono::milliseconds> timeout, int interrupt) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that signals restarting the loop do not lengthen the wait.
  const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  for (;;) {
    int wait_ms = -1;
    if (timeout) {
      // Rounded up: 0.4 ms left becomes 1, where 0 would end the wait early. Past the deadline the
      // value is held at 0, since poll takes a negative one as no limit.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd entries[] = {{socket, events_of(direction), 0}, {interrupt, POLLIN, 0}};
    const int ready = poll(entries, interrupt < 0 ? 1 : 2, wait_ms);
    // An interrupt wins when both are ready. Without one, poll sees only the first entry and the
    // second's revents stays 0.
    if (ready > 0) return entries[1].revents != 0 ? Waited::kInterrupted : Waited::kReady;
    if (ready == 0) return Waited::kTimedOut;
    // Any failure of poll other than a signal is left for libpq to meet on the socket.
    if (errno != EINTR) return Waited::kReady;
  }
}

int pending_socket_error(int socket) {
  int error = 0;
  socklen_t size = sizeof error;
  // Reading SO_ERROR also clears it, so a second call would not see the same error.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

}  // namespace tarvelo
