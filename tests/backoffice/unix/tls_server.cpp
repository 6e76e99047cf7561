/*
 * Starts a private server, turns TLS on, refuses clear text if asked to, and only then publishes
 * its address and the two authorities' paths.
 */
#include "tests/backoffice/tls_server.h"

namespace tarvelo::testing {

TlsServer::TlsServer(Clients clients) : own_(std::make_unique<PrivateServer>()) {
  authority_ = own_->turn_tls_on();
  if (clients == Clients::kTlsOnly) own_->take_tls_only();
  address_ = own_->address();
  other_authority_ = authority_.parent_path() / "other-ca.crt";
}

}  // namespace tarvelo::testing
