#include "tests/support/test_server.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tarvelo::testing {
namespace {

const std::filesystem::path kScripts = std::filesystem::path(TARVELO_SOURCE_DIR) / "scripts";

// An empty value counts as not set, so the wrapper's absence is reported by name here rather than
// as a failed conversion or login later.
std::string env_or_throw(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(name) +
                             " is not set: run the tests under scripts/with-private-pg.sh");
  }
  return value;
}

// Only the first line, without its line end, so that a port or password can be used as it is. A
// file that cannot be opened gives an empty text.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

std::string quoted(const std::filesystem::path& path) { return shell_quoted(path.string()); }

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// keys and values run in parallel and both end in nullptr, so a new setting goes into both at the
// same place. The final 0 makes libpq take dbname as a plain name, not as a connection string.
Connection open(const ServerAddress& server, const std::string& database) {
  const std::string port = std::to_string(server.port);
  const char* keys[] = {"host", "port", "user", "password", "dbname", "client_encoding", nullptr};
  const char* values[] = {server.host.c_str(), port.c_str(), "postgres", server.password.c_str(),
                          database.c_str(),    "UTF8",       nullptr};
  // Owned before the status is checked: libpq hands back an object even for a failed connection,
  // which holds the error text and must still be freed.
  Connection conn(PQconnectdbParams(keys, values, 0), &PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) {
    throw std::runtime_error("test connection failed: " + std::string(PQerrorMessage(conn.get())));
  }
  return conn;
}

// sql may hold several statements separated by semicolons; libpq then runs them as one
// transaction, unless they control it themselves, and returns the last result only.
Result run(PGconn* conn, const std::string& sql) {
  Result result(PQexec(conn, sql.c_str()), &PQclear);
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error("test statement failed: " + sql + ": " +
                             PQresultErrorMessage(result.get()));
  }
  return result;
}

// Unique among the test programs that share a server: a random token of this program, then a
// counter.
std::string unique_name() {
  // Drawn once for the program; the counter then tells its names apart, as in t_52718_0 and
  // t_52718_1. With only lower-case letters, digits and underscores, a name can stand unquoted in
  // SQL and also serve as a folder name.
  static const std::string token = std::to_string(std::random_device{}() % 1000000000u);
  static std::atomic<int> counter{0};
  return "t_" + token + "_" + std::to_string(counter++);
}

}  // namespace

ServerAddress shared_server() {
  ServerAddress address;
  address.host = env_or_throw("PGHOST");
  address.port = std::stoi(env_or_throw("PGPORT"));
  address.password = env_or_throw("PGPASSWORD");
  return address;
}

// The port and password are read from the folder after start has succeeded. The host keeps the
// default of ServerAddress.
PrivateServer::PrivateServer()
    : dir_(std::filesystem::path(env_or_throw("TARVELO_PG_ROOT")) / unique_name()) {
  start();
  address_.port = std::stoi(read_file(dir_ / "port"));
  address_.password = read_file(dir_ / "password");
}

// The server goes down before its folder is removed. The script's exit status is not looked at,
// and the error_code form of remove_all reports instead of throwing, which a destructor must not
// do.
PrivateServer::~PrivateServer() {
  kill();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void PrivateServer::start() {
  if (run_shell(quoted(kScripts / "pg-private.sh") + " start " + quoted(dir_) + " >/dev/null") !=
      0) {
    throw std::runtime_error("could not start a private server in " + dir_.string());
  }
}

void PrivateServer::stop() {
  run_shell(quoted(kScripts / "pg-private.sh") + " stop " + quoted(dir_));
}

void PrivateServer::kill() {
  run_shell(quoted(kScripts / "pg-private.sh") + " kill " + quoted(dir_));
}

void PrivateServer::begin_kill() {
  if (run_shell(quoted(kScripts / "pg-private.sh") + " quit " + quoted(dir_)) != 0) {
    throw std::runtime_error("could not signal the server in " + dir_.string());
  }
}

// Logs in with the old password, so address_ changes only after the server has accepted the new
// one; if the statement fails, address_ still fits.
void PrivateServer::set_password(const std::string& password) {
  auto admin = open(address_, "postgres");
  // PQescapeLiteral adds the surrounding quotes itself, so none are written into the statement
  // below.
  std::unique_ptr<char, decltype(&PQfreemem)> literal(
      PQescapeLiteral(admin.get(), password.c_str(), password.size()), &PQfreemem);
  if (!literal) throw std::runtime_error("cannot quote a password");
  run(admin.get(), "ALTER USER postgres PASSWORD " + std::string(literal.get()));
  address_.password = password;
}

std::filesystem::path PrivateServer::turn_tls_on() {
  if (run_shell(quoted(kScripts / "pg-private.sh") + " tls " + quoted(dir_) + " >/dev/null") != 0) {
    throw std::runtime_error("could not turn TLS on in " + dir_.string());
  }
  return dir_ / "tls" / "ca.crt";
}

void PrivateServer::take_tls_only() {
  if (run_shell(quoted(kScripts / "pg-private.sh") + " tls-only " + quoted(dir_)) != 0) {
    throw std::runtime_error("could not take TLS only in " + dir_.string());
  }
}

// Connects to postgres and not to the template, because PostgreSQL refuses to copy a database that
// has other sessions. server_ is used from here on, as server has been moved from.
TestDatabase::TestDatabase(ServerAddress server, const std::string& template_name)
    : server_(std::move(server)), name_(unique_name()) {
  auto admin = open(server_, "postgres");
  run(admin.get(), "CREATE DATABASE " + name_ + " TEMPLATE " + template_name);
}

TestDatabase::~TestDatabase() {
  try {
    auto admin = open(server_, "postgres");
    // A database cannot be dropped from within or while in use: hence the connection to postgres,
    // and FORCE, which ends sessions a test has left open.
    run(admin.get(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception&) {
    // a server a test has killed takes its databases with it
  }
}

// Sets only the database, port and time-out; everything else keeps the defaults of
// ConnectionSettings, and the password of server_ is not passed on.
ConnectionSettings TestDatabase::settings() const {
  ConnectionSettings settings;
  settings.database = name_;
  settings.port = server_.port;
  settings.answer_timeout = std::chrono::milliseconds(3000);
  return settings;
}

// Each call has a connection of its own, so it sees only what others have committed, and temporary
// tables or session settings do not last to the next call.
std::vector<Row> TestDatabase::query(const std::string& sql) const {
  auto conn = open(server_, name_);
  auto result = run(conn.get(), sql);
  std::vector<Row> rows;
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    Row row;
    for (int c = 0; c < PQnfields(result.get()); ++c) {
      // Asked first because PQgetvalue returns an empty text for NULL, which would make the two
      // look the same.
      if (PQgetisnull(result.get(), r, c)) {
        row.emplace_back(std::nullopt);
      } else {
        row.emplace_back(PQgetvalue(result.get(), r, c));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void TestDatabase::exec(const std::string& sql) const {
  auto conn = open(server_, name_);
  run(conn.get(), sql);
}

// No row, a NULL and an empty text all come back as ""; use query where the difference matters.
std::string TestDatabase::scalar(const std::string& sql) const {
  const auto rows = query(sql);
  if (rows.empty() || rows[0].empty() || !rows[0][0]) return {};
  return *rows[0][0];
}

TempDir::TempDir() {
  const auto base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = base / ("tarvelo-test." + std::to_string(random()));
    // create_directory returns false when the folder already exists, so a name in use leads to
    // another try and a folder is never shared. Other errors throw at once.
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Replaces a file of the same name. The stream closes on return, so the bytes are written out
// before the caller uses the path.
std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
  const auto file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  return file;
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string without_summary(const std::string& err) {
  if (err.starts_with("Run started ")) return "";
  const std::size_t summary = err.find("\nRun started ");
  return summary == std::string::npos ? err : err.substr(0, summary + 1);
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace tarvelo::testing
