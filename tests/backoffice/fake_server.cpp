/*
 * Plays the server's side of a PostgreSQL log-in up to the point its script names and then goes
 * quiet, to test how a client takes silence or an odd answer. A thread started by the constructor
 * serves a single client: it accepts it, follows the script, then drops whatever arrives until the
 * client leaves or the test ends. Waits for the socket go through wait_for, which looks at stop_
 * between short waits, so the destructor can set the flag and join.
 */
#include "tests/backoffice/fake_server.h"

#include <cstdint>
#include <string>

#include "tests/support/loopback.h"

namespace tarvelo::testing {
namespace {

constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssEncRequest = 80877104;

std::uint32_t big_endian(const char* bytes) {
  std::uint32_t value = 0;
  // The cast keeps bytes from 0x80 up from being sign-extended and spoiling the higher bits.
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

std::string int32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string message(char type, const std::string& body) {
  // The length counts its own four bytes but not the type: a body of 4 gives 8.
  return std::string(1, type) + int32(static_cast<std::uint32_t>(body.size() + 4)) + body;
}

std::string parameter_status(const std::string& name, const std::string& value) {
  // The NULs are added as characters; a "\0" literal would append nothing.
  return message('S', name + '\0' + value + '\0');
}

}  // namespace

FakeServer::FakeServer(Script script) : script_(script) {
  // Fills port_ before the thread starts, so port() is valid once the constructor returns.
  listener_ = listen_on_loopback(&port_);
  thread_ = std::thread([this] { serve(); });
}

FakeServer::~FakeServer() {
  stop_ = true;
  // Joined before the listener is closed, as the thread may still be waiting on it.
  thread_.join();
  close_socket(listener_);
}

void FakeServer::serve() {
  if (!wait_for(listener_)) return;
  const int client = accept_client(listener_);
  if (client < 0) return;
  follow_script(client);
  // Keep the link open, saying nothing more, until the test is over.
  char ignored[256];
  while (read_exactly(client, ignored, 1)) {
  }
  close_socket(client);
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
  // Log-in accepted, three parameters, the key data for cancel requests, and ready while idle.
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
      // A single bare byte, not a framed message; the client then goes on unencrypted.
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
  // Four bytes of length and the NUL make 5 the least; the upper bound limits what is allocated.
  if (length < 5 || length > 4096) return false;
  std::string body(length - 4, '\0');
  if (!read_exactly(client, body.data(), static_cast<int>(body.size()))) return false;
  // Taken only after the reads, so password() never waits for the network.
  const std::lock_guard lock(mutex_);
  password_ = body.substr(0, body.find('\0'));
  return true;
}

std::string FakeServer::password() const {
  const std::lock_guard lock(mutex_);
  return password_;
}

bool FakeServer::wait_for(int socket) {
  // Short waits, so that the end of the test is noticed soon.
  while (!stop_) {
    if (wait_readable(socket, 20)) return true;
  }
  return false;
}

bool FakeServer::read_exactly(int client, char* buffer, int size) {
  // TCP may deliver a message in pieces, so reading goes on until size bytes are in.
  while (size > 0) {
    if (!wait_for(client)) return false;
    const int got = receive_some(client, buffer, size);
    if (got <= 0) return false;
    buffer += got;
    size -= got;
  }
  return true;
}

}  // namespace tarvelo::testing
