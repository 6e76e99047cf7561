#include "tests/backoffice/fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tarvelo::testing {
namespace {

constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssEncRequest = 80877104;

std::uint32_t big_endian(const char* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return ntohl(value);
}

std::string int32(std::uint32_t value) {
  const std::uint32_t network = htonl(value);
  return std::string(reinterpret_cast<const char*>(&network), sizeof network);
}

std::string message(char type, const std::string& body) {
  return std::string(1, type) + int32(static_cast<std::uint32_t>(body.size() + 4)) + body;
}

std::string parameter_status(const std::string& name, const std::string& value) {
  return message('S', name + '\0' + value + '\0');
}

void send_all(int client, const std::string& bytes) {
  (void)!::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// A socket listening on 127.0.0.1, on a port the system picks.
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

}  // namespace

FakeServer::FakeServer(Script script) : script_(script) {
  listener_ = listen_on_loopback(&port_);
  if (::pipe(stop_) != 0) throw std::runtime_error("no pipe");
  thread_ = std::thread([this] { serve(); });
}

FakeServer::~FakeServer() {
  (void)!::write(stop_[1], "x", 1);
  thread_.join();
  ::close(stop_[0]);
  ::close(stop_[1]);
  ::close(listener_);
}

void FakeServer::serve() {
  pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  if (::poll(waits, 2, -1) <= 0 || (waits[1].revents & POLLIN) != 0) return;
  const int client = ::accept(listener_, nullptr, nullptr);
  if (client < 0) return;
  follow_script(client);
  // Keep the link open, saying nothing more, until the test is over.
  char ignored[256];
  while (read_exactly(client, ignored, 1)) {
  }
  ::close(client);
}

void FakeServer::follow_script(int client) {
  if (script_ == Script::kSilent || !read_startup(client)) return;
  if (script_ == Script::kUnknownLogIn) {
    send_all(client, message('R', int32(99)));
    return;
  }
  if (script_ == Script::kClearTextLogIn) {
    constexpr std::uint32_t kCleartextPassword = 3;
    send_all(client, message('R', int32(kCleartextPassword)));
    if (!read_password(client)) return;
  }
  send_all(client, message('R', int32(0)) + parameter_status("server_version", "15.0") +
                       parameter_status("client_encoding", "UTF8") +
                       parameter_status("standard_conforming_strings", "on") +
                       message('K', int32(4242) + int32(1)) + message('Z', "I"));
}

// The start-up packet, after refusing the encryption requests that come before it.
bool FakeServer::read_startup(int client) {
  for (;;) {
    char header[8];
    if (!read_exactly(client, header, sizeof header)) return false;
    const std::uint32_t length = big_endian(header);
    const std::uint32_t code = big_endian(header + 4);
    if (length == 8 && (code == kSslRequest || code == kGssEncRequest)) {
      send_all(client, "N");
      continue;
    }
    std::string rest(length - sizeof header, '\0');
    return read_exactly(client, rest.data(), static_cast<int>(rest.size()));
  }
}

// The client's answer to a request for a clear-text password: 'p', a length, the text and NUL.
bool FakeServer::read_password(int client) {
  char header[5];
  if (!read_exactly(client, header, sizeof header) || header[0] != 'p') return false;
  const std::uint32_t length = big_endian(header + 1);
  if (length < 5 || length > 4096) return false;
  std::string body(length - 4, '\0');
  if (!read_exactly(client, body.data(), static_cast<int>(body.size()))) return false;
  const std::lock_guard lock(mutex_);
  password_ = body.substr(0, body.find('\0'));
  return true;
}

std::string FakeServer::password() const {
  const std::lock_guard lock(mutex_);
  return password_;
}

bool FakeServer::read_exactly(int client, char* buffer, int size) {
  while (size > 0) {
    pollfd waits[2] = {{client, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) <= 0 || (waits[1].revents & POLLIN) != 0) return false;
    const auto got = ::recv(client, buffer, size, 0);
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<int>(got);
  }
  return true;
}

}  // namespace tarvelo::testing
