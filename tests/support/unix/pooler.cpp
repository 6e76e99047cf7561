#include "tests/support/pooler.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace tarvelo::testing {
namespace {

std::filesystem::path new_folder() {
  const char* root = std::getenv("TARVELO_PG_ROOT");
  if (root == nullptr || *root == '\0') {
    throw std::runtime_error(
        "TARVELO_PG_ROOT is not set: run the tests under "
        "scripts/with-private-pg.sh");
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto dir = std::filesystem::path(root) / ("pgbouncer-" + std::to_string(random()));
    if (std::filesystem::create_directory(dir)) return dir;
  }
  throw std::runtime_error("no folder for pgbouncer");
}

// pgbouncer's quoting: a double quote doubled inside double quotes.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') out += c;
  }
  return out + '"';
}

// As root, pgbouncer runs as the user postgres, which must own its files.
bool as_root() { return ::geteuid() == 0; }

void give_to_postgres(const std::filesystem::path& path) {
  if (!as_root()) return;
  const passwd* postgres = ::getpwnam("postgres");
  if (postgres == nullptr || ::chown(path.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
    throw std::runtime_error("cannot give " + path.string() + " to the user postgres");
  }
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

const char* mode_name(Pooler::Mode mode) {
  switch (mode) {
    case Pooler::Mode::kSession:
      return "session";
    case Pooler::Mode::kTransaction:
      return "transaction";
    case Pooler::Mode::kStatement:
      return "statement";
  }
  return "?";
}

Pooler::Pooler(const ServerAddress& server, Mode mode, int pool_size)
    : dir_(new_folder()), address_(server) {
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  give_to_postgres(dir_);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int port = unused_port();
    if (start(server, mode, pool_size, port)) {
      address_.port = port;
      return;
    }
  }
  const std::string log = contents(dir_ / "pgbouncer.log");
  stop();
  throw std::runtime_error("pgbouncer did not start: " + log);
}

Pooler::~Pooler() { stop(); }

bool Pooler::start(const ServerAddress& server, Mode mode, int pool_size, int port) {
  const auto log = dir_ / "pgbouncer.log";
  std::filesystem::remove(log);
  {
    std::ofstream users(dir_ / "users.txt");
    users << quoted("postgres") << ' ' << quoted(server.password) << '\n';
  }
  std::filesystem::permissions(
      dir_ / "users.txt", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  give_to_postgres(dir_ / "users.txt");
  {
    std::ofstream ini(dir_ / "pgbouncer.ini");
    ini << "[databases]\n* = host=" << server.host << " port=" << server.port << "\n"
        << "[pgbouncer]\nlisten_addr = 127.0.0.1\nlisten_port = " << port
        << "\nunix_socket_dir =\nauth_type = plain\nauth_file = " << (dir_ / "users.txt").string()
        << "\npidfile = " << (dir_ / "pgbouncer.pid").string() << "\nlogfile = " << log.string()
        << "\npool_mode = " << mode_name(mode) << "\ndefault_pool_size = " << pool_size
        << "\nmax_client_conn = 200\n";
  }
  give_to_postgres(dir_ / "pgbouncer.ini");
  const std::string command = std::string(as_root() ? "runuser -u postgres -- " : "") +
                              "pgbouncer -d -q '" + (dir_ / "pgbouncer.ini").string() + "'";
  if (run_shell(command) != 0) throw std::runtime_error("cannot run " + command);
  // Daemonised, it says in its log whether it listens.
  const std::string listening = "listening on 127.0.0.1:" + std::to_string(port);
  for (int tries = 0; tries < 500; ++tries) {
    const std::string said = contents(log);
    if (said.find(listening) != std::string::npos) return true;
    if (said.find("FATAL") != std::string::npos) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop();
  return false;
}

void Pooler::stop() noexcept {
  const auto pidfile = dir_ / "pgbouncer.pid";
  std::ifstream in(pidfile);
  pid_t pid = 0;
  if (in >> pid && pid > 0 && ::kill(pid, SIGTERM) == 0) {
    for (int tries = 0; tries < 250 && ::kill(pid, 0) == 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace tarvelo::testing
