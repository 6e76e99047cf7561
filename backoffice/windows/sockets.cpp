#include "backoffice/sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

namespace tarvelo {
namespace {

// Winsock for the length of one call; libpq starts its own for its connections.
class WinsockInUse {
 public:
  WinsockInUse() : started_(WSAStartup(MAKEWORD(2, 2), &data_) == 0) {}
  ~WinsockInUse() {
    if (started_) WSACleanup();
  }
  WinsockInUse(const WinsockInUse&) = delete;
  WinsockInUse& operator=(const WinsockInUse&) = delete;
  bool started() const { return started_; }

 private:
  WSADATA data_{};
  bool started_;
};

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

}  // namespace

// select, not WSAPoll: before Windows 10 2004 WSAPoll never reports a connect that failed, so
// a refused connection would be waited for without end.
Waited wait_for_socket(int socket, Direction direction,
                       std::optional<std::chrono::milliseconds> timeout, int /*interrupt*/) {
  const auto handle = static_cast<SOCKET>(socket);
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  if (direction != Direction::kWrite) FD_SET(handle, &readable);
  if (direction != Direction::kRead) FD_SET(handle, &writable);
  FD_SET(handle, &failed);
  timeval limit{};
  if (timeout) {
    const auto ms = std::max<std::chrono::milliseconds::rep>(timeout->count(), 0);
    limit.tv_sec = static_cast<long>(ms / 1000);
    limit.tv_usec = static_cast<long>(ms % 1000 * 1000);
  }
  const int ready = select(0, &readable, &writable, &failed, timeout ? &limit : nullptr);
  // A failure of select itself is left for libpq to meet on the socket.
  return ready == 0 ? Waited::kTimedOut : Waited::kReady;
}

int pending_socket_error(int socket) {
  int error = 0;
  int size = sizeof error;
  if (getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                 &size) != 0) {
    return WSAGetLastError();
  }
  return error;
}

// libpq ends its description of a Windows Sockets error with "(0x0000274D/10061)".
int socket_error_named_in(const std::string& libpq_message) {
  for (std::size_t at = libpq_message.find("0x"); at != std::string::npos;
       at = libpq_message.find("0x", at + 2)) {
    const std::size_t slash = at + 10;
    if (slash >= libpq_message.size() || libpq_message[slash] != '/') continue;
    int code = 0;
    std::size_t i = slash + 1;
    for (; i < libpq_message.size() && std::isdigit(static_cast<unsigned char>(libpq_message[i]));
         ++i) {
      code = code * 10 + (libpq_message[i] - '0');
      if (code > 99999) break;
    }
    if (i > slash + 1 && code >= WSABASEERR && code < WSABASEERR + 2000) return code;
  }
  return 0;
}

std::vector<std::string> resolve_ipv4(const std::string& host) {
  const WinsockInUse winsock;
  if (!winsock.started()) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  AddressList owned(found, &freeaddrinfo);
  std::vector<std::string> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    auto* address = reinterpret_cast<sockaddr_in*>(entry->ai_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) addresses.emplace_back(text);
  }
  return addresses;
}

}  // namespace tarvelo
