// A relay on loopback that delays every byte by the same time in each direction, so that a
// run against a local server pays the round trips of a link to a distant one:
//   bench_delay_relay --to PORT [--delay-ms 10] [--seconds 900]
// It listens on a free port of 127.0.0.1, prints that port on a line of standard output, and
// forwards each connection to 127.0.0.1:PORT until --seconds have passed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
  Clock::time_point due;
  std::string bytes;
};

// One direction of a connection: what was read and waits for its time to be sent on.
struct Direction {
  int from = -1;
  int to = -1;
  std::deque<Chunk> waiting;
  bool closed = false;  // `from` reached its end: `to` is shut once the queue is sent
};

struct Link {
  Direction up;    // client to server
  Direction down;  // server to client
  ~Link() {
    if (up.from >= 0) ::close(up.from);
    if (down.from >= 0) ::close(down.from);
  }
};

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void no_delay(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = loopback(port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    no_delay(fd);
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

// Reads what `from` has into the queue. False once nothing more will come.
bool take(Direction& d, Clock::duration delay) {
  char buffer[65536];
  const ssize_t n = ::recv(d.from, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  d.waiting.push_back({Clock::now() + delay, std::string(buffer, static_cast<std::size_t>(n))});
  return true;
}

// Sends every chunk that is due. False when the other side is gone.
bool give(Direction& d) {
  while (!d.waiting.empty() && d.waiting.front().due <= Clock::now()) {
    const std::string& bytes = d.waiting.front().bytes;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(d.to, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    d.waiting.pop_front();
  }
  if (d.closed && d.waiting.empty()) ::shutdown(d.to, SHUT_WR);
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: bench_delay_relay --to PORT [--delay-ms N] [--seconds N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int to = 0;
  long delay_ms = 10;
  long seconds = 900;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (option == "--to") {
      to = static_cast<int>(value);
    } else if (option == "--delay-ms") {
      delay_ms = value;
    } else if (option == "--seconds") {
      seconds = value;
    } else {
      return usage();
    }
  }
  if (to <= 0 || to > 65535 || delay_ms < 0 || seconds <= 0 || argc % 2 == 0) return usage();
  const auto delay = std::chrono::milliseconds(delay_ms);
  const auto end = Clock::now() + std::chrono::seconds(seconds);

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("bench_delay_relay: cannot listen on loopback");
    return 1;
  }
  std::printf("%d\n", ntohs(address.sin_port));
  std::fflush(stdout);

  std::list<Link> links;
  while (Clock::now() < end) {
    std::vector<pollfd> entries{{listener, POLLIN, 0}};
    auto wake = end;
    for (const Link& link : links) {
      for (const Direction* d : {&link.up, &link.down}) {
        entries.push_back({d->from, static_cast<short>(d->closed ? 0 : POLLIN), 0});
        if (!d->waiting.empty() && d->waiting.front().due < wake) wake = d->waiting.front().due;
      }
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
    ::poll(entries.data(), entries.size(), static_cast<int>(std::max<long>(0, wait.count())));
    std::size_t index = 1;
    for (auto link = links.begin(); link != links.end(); index += 2) {
      bool open = true;
      Direction* directions[] = {&link->up, &link->down};
      for (std::size_t k = 0; k < 2; ++k) {
        Direction& d = *directions[k];
        if ((entries[index + k].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !d.closed) {
          d.closed = !take(d, delay);
        }
        open = give(d) && open;
      }
      const bool done = link->up.closed && link->down.closed && link->up.waiting.empty() &&
                        link->down.waiting.empty();
      link = open && !done ? std::next(link) : links.erase(link);
    }
    if ((entries[0].revents & POLLIN) != 0) {
      const int client = ::accept(listener, nullptr, nullptr);
      if (client < 0) continue;
      const int server = connect_to(to);
      if (server < 0) {
        ::close(client);
        continue;
      }
      no_delay(client);
      Link& link = links.emplace_back();
      link.up = {client, server, {}, false};
      link.down = {server, client, {}, false};
    }
  }
  ::close(listener);
  return 0;
}
