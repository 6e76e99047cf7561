/*
 * Waits on a socket with poll, fetches its pending error and resolves a host name to IPv4 texts.
 * Both error functions pass what they find through windows_socket_code, so callers get the Windows
 * Sockets number where there is one.
 */
#include "backoffice/sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "backoffice/unix/errno_codes.h"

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

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

}  // namespace

Waited wait_for_socket(int socket, Direction direction,
                       std::optional<std::chrono::milliseconds> timeout, int interrupt) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that a wait resumed after a signal gets only the time left, not the whole
  // timeout again.
  const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  for (;;) {
    int wait_ms = -1;
    if (timeout) {
      // Rounded up: 0.4 ms cut to 0 would end the wait early. A deadline already past gives 0, a
      // single check without blocking.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd entries[] = {{socket, events_of(direction), 0}, {interrupt, POLLIN, 0}};
    // A negative interrupt leaves the second entry out, and its revents stays 0. When both
    // descriptors are ready, the interrupt wins.
    const int ready = poll(entries, interrupt < 0 ? 1 : 2, wait_ms);
    if (ready > 0) return entries[1].revents != 0 ? Waited::kInterrupted : Waited::kReady;
    if (ready == 0) return Waited::kTimedOut;
    // Any failure of poll other than a signal is left for libpq to meet on the socket.
    if (errno != EINTR) return Waited::kReady;
  }
}

int pending_socket_error(int socket) {
  int error = 0;
  socklen_t size = sizeof error;
  // Reading SO_ERROR also clears it, so a second call does not see the same error.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  return windows_socket_code(error);
}

int socket_error_named_in(const std::string& libpq_message) {
  const int error = errno_named_in(libpq_message);
  return error != 0 ? windows_socket_code(error) : 0;
}

std::vector<std::string> resolve_ipv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type getaddrinfo may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  AddressList owned(found, &freeaddrinfo);
  std::vector<std::string> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) addresses.emplace_back(text);
  }
  return addresses;
}

}  // namespace tarvelo
