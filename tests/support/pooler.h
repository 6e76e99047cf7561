// A pgbouncer of the test's own in front of a private server, on a loopback port of its own,
// pooling its server connections in one of pgbouncer's modes: started on construction (its
// folder below the run's root, so that scripts/with-private-pg.sh ends it should the test not),
// stopped and removed on destruction. Unix only: Debian's pgbouncer, run as the user postgres
// when the tests run as root.
#pragma once

#include <filesystem>

#include "tests/support/test_server.h"

namespace tarvelo::testing {

class Pooler {
 public:
  enum class Mode { kSession, kTransaction, kStatement };

  // Logs clients in as the server's user postgres with its password, and uses at most
  // `pool_size` server connections a database.
  Pooler(const ServerAddress& server, Mode mode, int pool_size = 3);
  ~Pooler();
  Pooler(const Pooler&) = delete;
  Pooler& operator=(const Pooler&) = delete;

  // The pooler as a server: its port, the server's password.
  const ServerAddress& address() const { return address_; }

 private:
  // Writes the settings for `port` and starts pgbouncer; false when it did not take the port.
  bool start(const ServerAddress& server, Mode mode, int pool_size, int port);
  void stop() noexcept;

  std::filesystem::path dir_;
  ServerAddress address_;
};

const char* mode_name(Pooler::Mode mode);

}  // namespace tarvelo::testing
