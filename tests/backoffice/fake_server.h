// A listener on 127.0.0.1 that plays a PostgreSQL server badly, for the failures a real server
// cannot be made to show. It serves one client on a thread of its own until the object goes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace tarvelo::testing {

class FakeServer {
 public:
  enum class Script {
    kSilent,            // takes the TCP connection and never says a word
    kUnknownLogIn,      // asks for a log-in method that no client knows
    kSilentAfterLogIn,  // lets the client in, then never answers a statement
    kClearTextLogIn     // refuses TLS, asks for the password in clear, then acts as above
  };

  explicit FakeServer(Script script);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return port_; }
  // The password a client sent in clear, once it has; empty before.
  std::string password() const;

 private:
  void serve();
  void follow_script(int client);
  // Until `socket` can be read; false when the test ended first.
  bool wait_for(int socket);
  bool read_exactly(int client, char* buffer, int size);
  bool read_startup(int client);

  bool read_password(int client);

  Script script_;
  mutable std::mutex mutex_;
  std::string password_;  // guarded by mutex_
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;  // set when the object goes: ends the thread
  std::thread thread_;
};

}  // namespace tarvelo::testing
