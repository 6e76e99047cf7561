#include "backoffice/server_address.h"

#include <algorithm>

#include "backoffice/socket_error.h"
#include "backoffice/sockets.h"

namespace tarvelo {

std::vector<std::string> ipv4_addresses(const std::string& server) {
  if (server.empty()) return {"127.0.0.1"};
  std::vector<std::string> addresses;
  for (std::string& address : resolve_ipv4(server)) {
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
      addresses.push_back(std::move(address));
    }
  }
  // Every way a name can fail to resolve is "host not found" to the operator.
  if (addresses.empty()) throw socket_error(SocketStep::kConnect, kWsaHostNotFound);
  return addresses;
}

}  // namespace tarvelo
