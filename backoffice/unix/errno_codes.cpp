#include "backoffice/unix/errno_codes.h"

#include <array>
#include <cerrno>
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

}  // namespace tarvelo
