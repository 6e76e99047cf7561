// Loopback stand-ins for a misbehaving server: a listener that takes connections and never
// answers, and a relay to a real server that cuts the link at a chosen statement and counts the
// round trips. Each owns its sockets and one thread, stopped and joined on destruction.
#pragma once

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvelo::testing {

// A socket listening on 127.0.0.1 at a port the system picks, closed on destruction.
class ListeningSocket {
 public:
  ListeningSocket();
  ~ListeningSocket();
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return socket_.port(); }
  int accepted() const { return accepted_; }

 private:
  void serve();

  ListeningSocket socket_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::vector<int> clients_;  // held open, never read or written
  std::thread thread_;
};

class LinkProxy {
 public:
  enum class Cut {
    kRequest,  // the statement never reaches the server
    kAnswer,   // the server runs the statement, its answer never reaches the client
  };

  // With `answer_delay`, what the server sends reaches the client that much later, as over a
  // link, and a round trip is counted when it does: statements the client sends one behind the
  // other without waiting then count as one, however slowly it sends them.
  explicit LinkProxy(int server_port,
                     std::chrono::milliseconds answer_delay = std::chrono::milliseconds(0));
  ~LinkProxy();
  LinkProxy(const LinkProxy&) = delete;
  LinkProxy& operator=(const LinkProxy&) = delete;

  int port() const { return socket_.port(); }
  int connections() const { return connections_; }
  bool cut_done() const { return cut_done_; }
  // The round trips of every link so far: each time the server spoke after the client had.
  int round_trips() const { return round_trips_; }

  // Cuts the open link at the statement-th statement the client sends from now on (1: the
  // next). Call only between two statements, while the link is idle.
  void cut_at(int statement, Cut where);

 private:
  struct Link;
  void serve();
  bool relay_from_client(Link& link);
  bool relay_from_server(Link& link);
  // Hands the client what is due of the server's delayed bytes; false when the link is gone.
  bool deliver_due(Link& link);
  // The poll's timeout: until the next delayed bytes are due, at most kPollMilliseconds.
  int poll_timeout(const std::list<Link>& links) const;
  void end_of_message(Link& link);

  int server_port_;
  std::chrono::milliseconds answer_delay_;
  ListeningSocket socket_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> round_trips_{0};
  std::atomic<bool> cut_done_{false};
  std::mutex mutex_;         // guards the plan below
  int statements_left_ = 0;  // 0: no cut planned
  Cut where_ = Cut::kRequest;
  std::thread thread_;
};

}  // namespace tarvelo::testing
