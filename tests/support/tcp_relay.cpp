#include "tests/support/tcp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <stdexcept>
#include <string>

namespace tarvelo::testing {
namespace {

constexpr int kPollMilliseconds = 50;
constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssRequest = 80877104;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

bool readable(const pollfd& entry) { return (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0; }

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

ListeningSocket::ListeningSocket() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 16) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string reason = std::strerror(errno);
    close_fd(fd_);
    throw std::runtime_error("cannot listen on loopback: " + reason);
  }
  port_ = ntohs(address.sin_port);
}

ListeningSocket::~ListeningSocket() { close_fd(fd_); }

SilentListener::SilentListener() : thread_([this] { serve(); }) {}

SilentListener::~SilentListener() {
  stopping_ = true;
  thread_.join();
  for (int fd : clients_) ::close(fd);
}

void SilentListener::serve() {
  while (!stopping_) {
    pollfd entry{socket_.fd(), POLLIN, 0};
    if (::poll(&entry, 1, kPollMilliseconds) > 0 && readable(entry)) {
      const int client = ::accept(socket_.fd(), nullptr, nullptr);
      if (client >= 0) {
        clients_.push_back(client);
        ++accepted_;
      }
    }
  }
}

// One client connection and its connection to the server, with where the client's stream of
// frontend messages stands: the start-up packets carry no type byte, every later message does.
struct LinkProxy::Link {
  int client = -1;
  int server = -1;
  bool started = false;  // the start-up packet has passed
  std::string header;    // bytes of the current message's header read so far
  std::size_t body_left = 0;
  bool cut_at_answer = false;
  bool client_spoke = false;  // since the server last did
  // the server's bytes not yet handed on, with when they are due
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> answers;

  Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  ~Link() {
    close_fd(client);
    close_fd(server);
  }
  // typed messages: type byte and length; start-up packets: length and code
  std::size_t header_size() const { return started ? 5 : 8; }
  bool at_boundary() const { return header.empty() && body_left == 0; }
};

LinkProxy::LinkProxy(int server_port, std::chrono::milliseconds answer_delay)
    : server_port_(server_port), answer_delay_(answer_delay), thread_([this] { serve(); }) {}

LinkProxy::~LinkProxy() {
  stopping_ = true;
  thread_.join();
}

void LinkProxy::cut_at(int statement, Cut where) {
  std::lock_guard lock(mutex_);
  statements_left_ = statement;
  where_ = where;
}

void LinkProxy::serve() {
  std::list<Link> links;
  while (!stopping_) {
    std::vector<pollfd> entries{{socket_.fd(), POLLIN, 0}};
    for (const Link& link : links) {
      entries.push_back({link.client, POLLIN, 0});
      entries.push_back({link.server, POLLIN, 0});
    }
    const int ready = ::poll(entries.data(), entries.size(), poll_timeout(links));
    std::size_t index = 1;
    for (auto link = links.begin(); link != links.end(); index += 2) {
      const bool open = (ready <= 0 || !readable(entries[index]) || relay_from_client(*link)) &&
                        (ready <= 0 || !readable(entries[index + 1]) || relay_from_server(*link)) &&
                        deliver_due(*link);
      link = open ? std::next(link) : links.erase(link);
    }
    if (ready <= 0) continue;
    if (readable(entries[0])) {
      const int client = ::accept(socket_.fd(), nullptr, nullptr);
      const int server = client >= 0 ? connect_loopback(server_port_) : -1;
      if (server >= 0) {
        Link& link = links.emplace_back();
        link.client = client;
        link.server = server;
        ++connections_;
      } else if (client >= 0) {
        ::close(client);
      }
    }
  }
}

// Forwards what the client sent, message by message, so that a planned cut falls exactly
// before a statement or right after one. Returns false when the link is gone.
bool LinkProxy::relay_from_client(Link& link) {
  char buffer[16384];
  const ssize_t received = ::recv(link.client, buffer, sizeof buffer, 0);
  if (received <= 0) return false;
  const std::size_t size = static_cast<std::size_t>(received);
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < size;) {
    if (link.started && link.at_boundary() && where_ == Cut::kRequest && statements_left_ == 1) {
      send_all(link.server, buffer, i);
      statements_left_ = 0;
      cut_done_ = true;
      return false;
    }
    if (link.body_left > 0) {
      const std::size_t take = std::min(link.body_left, size - i);
      link.body_left -= take;
      i += take;
    } else {
      link.header += buffer[i++];
      if (link.header.size() < link.header_size()) continue;
      const std::size_t length = big_endian(link.header, link.started ? 1 : 0);
      link.body_left = length - (link.started ? 4 : 8);
    }
    if (link.header.size() == link.header_size() && link.body_left == 0) end_of_message(link);
  }
  link.client_spoke = true;
  return send_all(link.server, buffer, size);
}

void LinkProxy::end_of_message(Link& link) {
  if (!link.started) {
    // requests for encryption come before the start-up packet proper
    const std::uint32_t code = big_endian(link.header, 4);
    link.started = code != kSslRequest && code != kGssRequest;
  } else if ((link.header[0] == 'S' || link.header[0] == 'Q') && statements_left_ > 0) {
    if (--statements_left_ == 0) link.cut_at_answer = true;
  }
  link.header.clear();
}

bool LinkProxy::relay_from_server(Link& link) {
  char buffer[16384];
  const ssize_t received = ::recv(link.server, buffer, sizeof buffer, 0);
  if (received <= 0) return false;
  if (link.cut_at_answer) {
    cut_done_ = true;
    return false;
  }
  link.answers.emplace_back(std::chrono::steady_clock::now() + answer_delay_,
                            std::string(buffer, static_cast<std::size_t>(received)));
  return true;
}

bool LinkProxy::deliver_due(Link& link) {
  const auto now = std::chrono::steady_clock::now();
  while (!link.answers.empty() && link.answers.front().first <= now) {
    if (link.client_spoke) ++round_trips_;
    link.client_spoke = false;
    const std::string& bytes = link.answers.front().second;
    if (!send_all(link.client, bytes.data(), bytes.size())) return false;
    link.answers.pop_front();
  }
  return true;
}

int LinkProxy::poll_timeout(const std::list<Link>& links) const {
  auto timeout = std::chrono::milliseconds(kPollMilliseconds);
  const auto now = std::chrono::steady_clock::now();
  for (const Link& link : links) {
    if (link.answers.empty()) continue;
    const auto due = std::chrono::ceil<std::chrono::milliseconds>(link.answers.front().first - now);
    timeout = std::clamp(due, std::chrono::milliseconds(0), timeout);
  }
  return static_cast<int>(timeout.count());
}

}  // namespace tarvelo::testing
