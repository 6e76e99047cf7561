#include "backoffice/socket_error.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tarvelo {
namespace {

// Winsock numbers its BSD-derived codes 10000 above the BSD errno; Linux numbers differ.
constexpr std::array<std::pair<int, int>, 14> kWindowsCodes{{
    {EACCES, 10013},
    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},
    {ENETUNREACH, 10051},
    {ENETRESET, 10052},
    {ECONNABORTED, 10053},
    {ECONNRESET, 10054},
    {EPIPE, 10054},  // Windows reports a send on a link the peer dropped as a reset
    {ENOTCONN, 10057},
    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
}};

const char* step_name(SocketStep step) {
  switch (step) {
    case SocketStep::kConnect:
      return "connect";
    case SocketStep::kRead:
      return "read";
    case SocketStep::kWrite:
      return "write";
  }
  return "";
}

}  // namespace

int windows_socket_code(int error_number) {
  for (const auto& [posix, windows] : kWindowsCodes) {
    if (posix == error_number) return windows;
  }
  return error_number;
}

int errno_named_in(const std::string& libpq_message) {
  for (const auto& [posix, windows] : kWindowsCodes) {
    if (libpq_message.find(std::strerror(posix)) != std::string::npos) return posix;
  }
  return 0;
}

std::string socket_error_message(SocketStep step, int windows_code) {
  char text[96];
  std::snprintf(text, sizeof text, "Socket error on %s. WSAGetLastError return %d($%X)",
                step_name(step), windows_code, static_cast<unsigned>(windows_code));
  return text;
}

DatabaseError socket_error(SocketStep step, int windows_code) {
  return DatabaseError(socket_error_message(step, windows_code));
}

}  // namespace tarvelo
