/*
 * Fills a TlsServer with the port, password and certificate authority paths of a server that is
 * already running, reading them from the folder an environment variable names.
 */
#include "tests/backoffice/tls_server.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace tarvelo::testing {
namespace {

// A missing file and an empty one both fail here, because getline extracts nothing; a blank first
// line passes as an empty string.
std::string first_line(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error("cannot read " + path.string());
  return line;
}

}  // namespace

// The run's server is named by the folder pg-private.sh keeps it in, in Windows' form.
TlsServer::TlsServer(Clients clients) {
  const char* variable =
      clients == Clients::kTlsOnly ? "TARVELO_TLS_ONLY_SERVER" : "TARVELO_TLS_SERVER";
  const char* folder = std::getenv(variable);
  if (folder == nullptr || *folder == '\0') {
    throw std::runtime_error(std::string(variable) +
                             " is not set: run the tests under scripts/test-windows.sh");
  }
  const std::filesystem::path dir(folder);
  // stoi throws on text that does not start with a number.
  address_.port = std::stoi(first_line(dir / "port"));
  address_.password = first_line(dir / "password");
  authority_ = dir / "tls" / "ca.crt";
  other_authority_ = dir / "tls" / "other-ca.crt";
}

}  // namespace tarvelo::testing
