// Test access to private PostgreSQL servers. The test run is wrapped in
// scripts/with-private-pg.sh, which starts the shared server and exports its libpq variables;
// tests that stop or kill a server start one of their own with PrivateServer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backoffice/backoffice.h"

namespace tarvelo::testing {

struct ServerAddress {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string password;
};

// The shared server of this test run. Throws when the run was not started under the wrapper.
ServerAddress shared_server();

// A cluster of the test's own in a folder below the run's root; started on construction,
// killed and removed on destruction. stop(), kill() and start() keep its folder and port.
class PrivateServer {
 public:
  PrivateServer();
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  const ServerAddress& address() const { return address_; }
  void start();
  void stop();  // fast shutdown
  void kill();  // immediate shutdown, returning once the server is gone
  // Asks the server for an immediate shutdown and returns at once, while it goes down.
  void begin_kill();
  // Gives the user postgres a new password; address() carries it from then on.
  void set_password(const std::string& password);
  // Gives the server a certificate of its own for the name localhost, signed by a throwaway
  // authority, and turns TLS on; returns the authority's certificate file.
  std::filesystem::path turn_tls_on();
  // After turn_tls_on: lets clients in over TLS only.
  void take_tls_only();

 private:
  std::filesystem::path dir_;
  ServerAddress address_;
};

using Row = std::vector<std::optional<std::string>>;  // nullopt for NULL

// A fresh copy of a template database (by default the back-office schema), dropped when the
// object goes. Its statements run on a connection of the test's own, never through the code
// under test.
class TestDatabase {
 public:
  explicit TestDatabase(ServerAddress server = shared_server(),
                        const std::string& template_name = "tarvelo_template");
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& name() const { return name_; }
  const ServerAddress& server() const { return server_; }
  // Settings that reach this database, with a short answer time-out for tests.
  ConnectionSettings settings() const;

  std::vector<Row> query(const std::string& sql) const;
  void exec(const std::string& sql) const;
  std::string scalar(const std::string& sql) const;  // first column of the first row

 private:
  ServerAddress server_;
  std::string name_;
};

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes bytes to a file of the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// Runs a command through the shell; returns its exit status (-1 when it did not run).
int run_shell(const std::string& command);
// `text` as one word of a POSIX shell's command, in single quotes.
std::string shell_quoted(const std::string& text);

// A loopback port on which nothing listens (for a moment, which is enough for a test).
int unused_port();

// The whole content of a file, as bytes.
std::string read_bytes(const std::filesystem::path& path);

// A console run's standard error without the summary that closes it.
std::string without_summary(const std::string& err);

}  // namespace tarvelo::testing
