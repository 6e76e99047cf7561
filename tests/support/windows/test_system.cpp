/*
 * Supplies the same helpers on top of Winsock and the C runtime. Sockets cross the interface as
 * int, so each function converts them to SOCKET and back. Winsock must be running before the first
 * socket call; listen_on_loopback sees to that, and the other socket functions work on sockets
 * that stem from it.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/environment.h"
#include "tests/support/loopback.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

// Winsock for the whole test program: its fake servers' sockets outlive any one call.
void start_winsock() {
  // A static local is built on the first call only and destroyed at program exit, which pairs
  // WSAStartup with one WSACleanup. If the constructor throws, the next call tries again.
  static const struct Winsock {
    Winsock() {
      WSADATA data;
      if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("no Winsock");
    }
    ~Winsock() { WSACleanup(); }
  } winsock;
}

}  // namespace

// Port 0 lets the system choose a free port; getsockname then fills in the actual one.
int listen_on_loopback(int* port) {
  start_winsock();
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (listener == INVALID_SOCKET ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("no loopback listener");
  }
  *port = ntohs(address.sin_port);
  return static_cast<int>(listener);
}

// INVALID_SOCKET becomes -1, the value accept gives on POSIX, so callers need one check for both
// platforms.
int accept_client(int listener) {
  const SOCKET client = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  return client == INVALID_SOCKET ? -1 : static_cast<int>(client);
}

// False only when the time runs out; a hang-up ends the wait too.
bool wait_readable(int socket, int timeout_ms) {
  WSAPOLLFD wait{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  return WSAPoll(&wait, 1, timeout_ms) != 0;
}

int receive_some(int socket, char* buffer, int size) {
  return ::recv(static_cast<SOCKET>(socket), buffer, size, 0);
}

void send_all(int socket, const std::string& bytes) {
  ::send(static_cast<SOCKET>(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
}

void close_socket(int socket) { ::closesocket(static_cast<SOCKET>(socket)); }

int unused_port() {
  int port = 0;
  close_socket(listen_on_loopback(&port));
  return port;
}

// Here std::system returns the command's exit code itself, so nothing has to be unpacked, and -1
// when the command interpreter could not be started.
int run_shell(const std::string& command) { return std::system(command.c_str()); }

// An empty text therefore has the same effect as nullopt on this platform.
void set_environment(const std::string& name, const std::optional<std::string>& value) {
  // The C runtime's copy of the environment is the one getenv, and so libpq, reads; an empty
  // value removes the variable.
  ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

}  // namespace tarvelo::testing
