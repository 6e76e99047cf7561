// A private PostgreSQL server with TLS on (scripts/pg-private.sh tls): a certificate of its own
// for the name localhost, signed by a throwaway authority. A test on Linux starts one of its
// own; under wine, where a test can run no script, it is one that scripts/test-windows.sh started
// for the whole run. One implementation per platform (tests/backoffice/unix/, windows/).
#pragma once

#include <filesystem>
#include <memory>

#include "tests/support/test_server.h"

namespace tarvelo::testing {

class TlsServer {
 public:
  enum class Clients { kWithOrWithoutTls, kTlsOnly };

  explicit TlsServer(Clients clients);
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  const ServerAddress& address() const { return address_; }
  // The authority that signed the server's certificate.
  const std::filesystem::path& authority() const { return authority_; }
  // An authority of the same name that signed nothing of the server's.
  const std::filesystem::path& other_authority() const { return other_authority_; }

 private:
  std::unique_ptr<PrivateServer> own_;  // on Linux; killed with this object
  ServerAddress address_;
  std::filesystem::path authority_;
  std::filesystem::path other_authority_;
};

}  // namespace tarvelo::testing
