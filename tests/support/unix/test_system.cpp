/*
 * Supplies the POSIX side of the socket, shell and environment helpers. A fake server calls
 * listen_on_loopback, then accept_client, and talks over the returned descriptor; the caller
 * closes both descriptors with close_socket.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/environment.h"
#include "tests/support/loopback.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {

// The port in address stays 0, so the system picks a free one, and getsockname reads back which.
// Reachable from this machine only.
int listen_on_loopback(int* port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("no loopback listener");
  }
  *port = ntohs(address.sin_port);
  return listener;
}

int accept_client(int listener) { return ::accept(listener, nullptr, nullptr); }

// False only when the time runs out. A peer that has hung up also ends the wait, and receive_some
// then returns 0.
bool wait_readable(int socket, int timeout_ms) {
  pollfd wait{socket, POLLIN, 0};
  return ::poll(&wait, 1, timeout_ms) != 0;
}

int receive_some(int socket, char* buffer, int size) {
  return static_cast<int>(::recv(socket, buffer, static_cast<std::size_t>(size), 0));
}

void send_all(int socket, const std::string& bytes) {
  (void)!::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void close_socket(int socket) { ::close(socket); }

int unused_port() {
  int port = 0;
  close_socket(listen_on_loopback(&port));
  return port;
}

// std::system gives a wait status, not the exit code: exit 3 arrives as 768 on Linux and is
// unpacked to 3. A shell ended by a signal gives -1.
int run_shell(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace tarvelo::testing
